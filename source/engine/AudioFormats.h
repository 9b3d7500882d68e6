#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorelle
{

// Registers every audio format the system reads. Both the accepted file
// patterns and the audio analysis use this one list, so every pattern offered
// to the user also opens.
void registerAudioFormats (juce::AudioFormatManager& manager);

} // namespace quorelle
