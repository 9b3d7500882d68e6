#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

// Display names of the enumerations. Every integer has a name: values out of
// range fall back as the editor expects (see each function).

juce::String pitchClassName (int value);    // negative: "Unknown"; otherwise modulo 12
juce::String scaleName (int value);         // outside 0..9: "Auto"
juce::String ensembleLogicName (int value); // outside 0..3: "Interlock"
juce::String rhythmFeelName (int value);    // outside 0..4: "Follow Source"

} // namespace quorelle
