#pragma once

// The five lines "Copy support info" puts on the clipboard: what this build
// is, the host, the audio settings and the session's status. Pure; any thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorelle::ui
{

// "Quorelle <version> / JUCE <major.minor.build> / VST3 Instrument": the
// product's own version, the JUCE this build was compiled with, the format the
// host loaded.
juce::String supportProductLine (juce::AudioProcessor::WrapperType wrapperType);

// A sample rate as a stream writes a double (at most six significant digits,
// no trailing zeros or point), the same in every locale.
juce::String sampleRateText (double sampleRate);

// The product line, "Host: ", "Sample rate: ", "Block: " and the status, joined
// by line feeds with none after the last.
juce::String supportInformation (juce::AudioProcessor::WrapperType wrapperType, const juce::String& hostDescription,
                                 double sampleRate, int blockSize, const juce::String& status);

} // namespace quorelle::ui
