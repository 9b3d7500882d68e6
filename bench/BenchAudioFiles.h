#pragma once

// Long WAV files for the benchmarks, written once per run into the temporary
// folder and reused while their size is right.

#include <juce_core/juce_core.h>

namespace quorelle::bench
{

// Stereo 48 kHz 24-bit: clicks at 124 BPM over a chord whose root moves every
// second, `seconds` long (whole seconds).
juce::File stereoWav (int seconds);

} // namespace quorelle::bench
