#pragma once

// The stems of one rendered song for the capacity measurements: twelve
// instruments in their own ranges (kick, snare, hats, bass, pad, lead, keys,
// strings, arpeggio, sub bass, shaker, voice) over one chord progression at
// 124 BPM, each a stereo 48 kHz 16-bit WAV written once into the temporary
// folder and reused while its size is right. Stems past the twelfth repeat the
// instruments an octave apart.

#include <juce_core/juce_core.h>

namespace quorelle::bench
{

juce::StringArray songStems (int count, int seconds);

} // namespace quorelle::bench
