#pragma once

#include "engine/features/HarmonicPercussive.h"

namespace quorelle
{

// How far the material's tuning lies from A = 440 Hz, in semitones
// (-0.45..0.45): the circular mean of the harmonic peaks' deviations from the
// nearest semitone, weighted by their magnitudes, over about 128 frames.
double tuningOffsetSemitones (const HarmonicPercussive& split, int frameCount);

} // namespace quorelle
