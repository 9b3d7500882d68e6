/*
 * Builds the text copied as support information from release constants, JUCE's compile-time
 * version macros, the host's wrapper type and the audio settings. No function keeps state.
 */
#include "ui/editor/SupportInformation.h"

#include "release/ReleaseInfo.h"

#include <locale>
#include <sstream>

namespace quorelle::ui
{

juce::String supportProductLine (juce::AudioProcessor::WrapperType wrapperType)
{
    namespace release = miravolteks::release;
    juce::String line;
    line << release::productName << " " << release::productVersion << " / JUCE " << JUCE_MAJOR_VERSION << "."
         << JUCE_MINOR_VERSION << "." << JUCE_BUILDNUMBER << " / " << release::formatName (wrapperType);
    // Only a format the host really loaded is called an instrument.
    if (wrapperType == juce::AudioProcessor::wrapperType_VST3 ||
        wrapperType == juce::AudioProcessor::wrapperType_AudioUnit)
        line << " Instrument";
    return line;
}

juce::String sampleRateText (double sampleRate)
{
    std::ostringstream stream;
    // The classic locale stops a comma-decimal global locale from writing 44100.5 as "44100,5".
    // With the default precision of six, 44100.0 prints as "44100" and 1234567.0 as "1.23457e+06".
    stream.imbue (std::locale::classic());
    stream << sampleRate;
    return stream.str();
}

juce::String supportInformation (juce::AudioProcessor::WrapperType wrapperType, const juce::String& hostDescription,
                                 double sampleRate, int blockSize, const juce::String& status)
{
    juce::String text;
    text << supportProductLine (wrapperType) << "\n"
         << "Host: " << hostDescription << "\n"
         << "Sample rate: " << sampleRateText (sampleRate) << "\n"
         << "Block: " << blockSize << "\n"
         << status;
    return text;
}

} // namespace quorelle::ui
