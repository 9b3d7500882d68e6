/*
 * Holds the build's identity strings and composes from them the texts and addresses the about
 * block and the reminder use. The about text, the bug-report template and the mail link take the
 * plug-in format so they can name it. The description and manual folder come from a one-record
 * catalogue looked up by product name.
 */
#include "release/ReleaseInfo.h"

#include "release/PercentEncoding.h"

#include <array>

namespace miravolteks::release
{

const char* const productName = "Quorelle";
const char* const productVersion = "1.0.0";

#if defined(__x86_64__) || defined(_M_X64)
// The first matching target macro picks the name; both GCC or Clang and MSVC spellings are
// checked, and any other target gets "unknown".
const char* const architecture = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
const char* const architecture = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
const char* const architecture = "x86";
#elif defined(__arm__)
const char* const architecture = "arm";
#else
const char* const architecture = "unknown";
#endif

// The leading line feed makes the maker line the about text's third line.
const char* const makerLine = "\nMIRAVOLTEKS  |  ";
const char* const tagline = "Free to create. Pay if you love it.";

const char* const websiteAddress = "https://miravolteks.com";
const char* const supportEmailAddress = "support@miravolteks.com";

namespace
{
// Only this product's record ships with this build; the maker's other products
// carry their own records in their own builds.
const std::array<ProductInfo, 1>& catalogue()
{
    static const std::array<ProductInfo, 1> records { {
        { "Quorelle", "Compose complementary MIDI parts from audio or MIDI.", "quorelle" },
    } };
    return records;
}
} // namespace

const ProductInfo& currentProduct()
{
    // juce::String compares its UTF-8 bytes, so equal means the same length and bytes.
    const juce::String name (productName);
    for (const auto& record : catalogue())
        if (record.name == name)
            return record;

    // Built from the first call's name; without a matching record the about text's second line is
    // empty and the manual address gets an empty folder segment.
    static const ProductInfo fallback { name, {}, {} };
    return fallback;
}

juce::String formatName (juce::AudioProcessor::WrapperType wrapperType)
{
    switch (wrapperType)
    {
    case juce::AudioProcessor::wrapperType_VST3:
        return "VST3";
    case juce::AudioProcessor::wrapperType_AudioUnit:
        return "AUv2";
    default:
        // Every other wrapper type, including Undefined outside an editor, lands here.
        return "Format unavailable";
    }
}

juce::String aboutText (juce::AudioProcessor::WrapperType wrapperType)
{
    return juce::String (productName) + " " + productVersion + "  |  " + formatName (wrapperType) + "  |  " +
           architecture + "\n" + currentProduct().description + makerLine + tagline;
}

juce::String bugReportText (juce::AudioProcessor::WrapperType wrapperType)
{
    // Inside the mail link, percentEncode turns each CR LF into "%0D%0A".
    return juce::String ("Plugin: ") + productName                                  //
           + "\r\nVersion/build: " + productVersion                                 //
           + "\r\nOperating system: " + juce::SystemStats::getOperatingSystemName() //
           + "\r\nArchitecture: " + architecture                                    //
           + "\r\nPlugin format: " + formatName (wrapperType)                       //
           + "\r\nHost and version: [fill in]\r\nType: [Feedback / Bug report]\r\n\r\nMessage:\r\n\r\n"
             "Steps to reproduce (optional):\r\nExpected behaviour:\r\nActual behaviour:\r\n";
}

juce::String supportPageAddress()
{
    return juce::String (websiteAddress) + "/support";
}

juce::String manualAddress()
{
    return juce::String (websiteAddress) + "/manuals/" + currentProduct().manualSlug + "/#version-" + productVersion;
}

juce::String licensesAddress()
{
    return juce::String (websiteAddress) + "/legal/third-party/";
}

juce::String feedbackMailLink (juce::AudioProcessor::WrapperType wrapperType)
{
    // fromUTF8 reads the non-ASCII bytes of this literal as UTF-8; percentEncode then writes each
    // of them as its own escape.
    const auto subject = juce::String ("[MIRAVOLTEKS] ") + productName + " " + productVersion +
                         juce::String::fromUTF8 (" \xe2\x80\x93 Feedback / Bug report");
    // The body is the whole bug-report template for the same format, so the mail opens already
    // filled in.
    return juce::String ("mailto:") + supportEmailAddress + "?subject=" + percentEncode (subject) +
           "&body=" + percentEncode (bugReportText (wrapperType));
}

} // namespace miravolteks::release
