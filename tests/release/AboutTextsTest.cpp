/*
 * Checks the texts the plug-in shows and sends: the percent encoder, the three-line about text,
 * the per-format names, the catalogue entry, the CRLF bug-report template and the web and mail
 * links built from them. The expected strings are fixed for version 1.0.0 on a Linux x86_64 build,
 * so another version or target changes them. The mail test joins two pieces: the report is
 * percent-encoded into the body, so a change to the template or to the encoder shows up there.
 */
#include "release/PercentEncoding.h"
#include "release/ReleaseInfo.h"

#include <gtest/gtest.h>

namespace miravolteks::release
{
namespace
{
using Wrapper = juce::AudioProcessor::WrapperType;

// Only ASCII letters, digits and "-._~" pass through. Every other byte, including each byte of a
// multi-byte UTF-8 character, becomes "%" plus two uppercase hex digits. An empty string stays
// empty.
TEST (PercentEncode, KeepsOnlyTheUnreservedBytes)
{
    const struct
    {
        juce::String text;
        const char* encoded;
    } cases[] = {
        { "abc", "abc" },
        { " ", "%20" },
        { "+", "%2B" },
        { "=", "%3D" },
        { juce::String::fromUTF8 ("\xe2\x80\x93"), "%E2%80%93" },
        { "", "" },
        { "AZaz09-._~", "AZaz09-._~" },
        { "/?&#%", "%2F%3F%26%23%25" },
        { "\r\n", "%0D%0A" },
        { juce::String::fromUTF8 ("\xc3\xa9"), "%C3%A9" },
    };
    // The input text is streamed after a failure so the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ (percentEncode (c.text), juce::String (c.encoded)) << c.text;
}

TEST (AboutText, NamesTheVst3BuildInThreeLines)
{
    // The lines are joined by a bare LF. The fields of the first and last lines are separated by
    // two spaces, a pipe and two spaces.
    EXPECT_EQ (aboutText (juce::AudioProcessor::wrapperType_VST3),
               "Quorelle 1.0.0  |  VST3  |  x86_64\n"
               "Compose complementary MIDI parts from audio or MIDI.\n"
               "MIRAVOLTEKS  |  Free to create. Pay if you love it.");
}

// Only VST3 and AudioUnit get names. Every other wrapper listed, Undefined and Standalone
// included, gets the same fallback, and the about text carries whatever formatName returns.
TEST (AboutText, NamesTheFormatOfEveryWrapper)
{
    const struct
    {
        Wrapper wrapper;
        const char* name;
    } cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AUv2" },
        { juce::AudioProcessor::wrapperType_Undefined, "Format unavailable" },
        { juce::AudioProcessor::wrapperType_Standalone, "Format unavailable" },
        { juce::AudioProcessor::wrapperType_AudioUnitv3, "Format unavailable" },
        { juce::AudioProcessor::wrapperType_VST, "Format unavailable" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (formatName (c.wrapper), c.name);
        EXPECT_TRUE (aboutText (c.wrapper).startsWith (juce::String ("Quorelle 1.0.0  |  ") + c.name + "  |  "));
    }
}

TEST (AboutText, TheCatalogueHoldsThisProduct)
{
    const auto& product = currentProduct();
    EXPECT_EQ (product.name, "Quorelle");
    EXPECT_EQ (product.description, "Compose complementary MIDI parts from audio or MIDI.");
    EXPECT_EQ (product.manualSlug, "quorelle");
}

TEST (BugReport, IsTheTemplateWithCrLfLineEnds)
{
    // Every line ends in CR LF, the blank ones and the last included. The host and type lines are
    // left as bracketed prompts for the user to fill in.
    EXPECT_EQ (bugReportText (juce::AudioProcessor::wrapperType_VST3), "Plugin: Quorelle\r\n"
                                                                       "Version/build: 1.0.0\r\n"
                                                                       "Operating system: Linux\r\n"
                                                                       "Architecture: x86_64\r\n"
                                                                       "Plugin format: VST3\r\n"
                                                                       "Host and version: [fill in]\r\n"
                                                                       "Type: [Feedback / Bug report]\r\n"
                                                                       "\r\n"
                                                                       "Message:\r\n"
                                                                       "\r\n"
                                                                       "Steps to reproduce (optional):\r\n"
                                                                       "Expected behaviour:\r\n"
                                                                       "Actual behaviour:\r\n");
    // An unknown wrapper still yields the whole template, with the fallback name in the format
    // line.
    EXPECT_TRUE (bugReportText (juce::AudioProcessor::wrapperType_Undefined)
                     .contains ("\r\nPlugin format: Format unavailable\r\n"));
}

TEST (Links, AppendTheirPathsToTheWebsite)
{
    EXPECT_EQ (supportPageAddress(), "https://miravolteks.com/support");
    EXPECT_EQ (manualAddress(), "https://miravolteks.com/manuals/quorelle/#version-1.0.0");
    EXPECT_EQ (licensesAddress(), "https://miravolteks.com/legal/third-party/");
}

TEST (Links, TheFeedbackMailCarriesTheEncodedSubjectAndReport)
{
    // The subject and the body are percent-encoded separately, so spaces, colons, slashes and the
    // report's CR LF pairs appear as escapes.
    const auto link = feedbackMailLink (juce::AudioProcessor::wrapperType_VST3);
    EXPECT_TRUE (link.startsWith ("mailto:support@miravolteks.com?subject="
                                  "%5BMIRAVOLTEKS%5D%20Quorelle%201.0.0%20%E2%80%93%20Feedback%20%2F%20Bug%20report"
                                  "&body=Plugin%3A%20Quorelle%0D%0AVersion%2Fbuild%3A%201.0.0%0D%0A"))
        << link;
    EXPECT_TRUE (link.endsWith ("Actual%20behaviour%3A%0D%0A")) << link;
    // Equal first and last indexes mean the only "&" is the one that joins subject and body; an
    // unencoded "&" from the report would split the query.
    EXPECT_EQ (link.indexOf ("&"), link.lastIndexOf ("&")) << "the body's own characters are all encoded";
}

} // namespace
} // namespace miravolteks::release
