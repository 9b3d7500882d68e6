#pragma once

namespace quorelle
{

// Offset of a spectral peak from its bin, -0.5..0.5, from a parabola through the
// natural logarithms of the bin and its two neighbours.
double peakBinOffset (float below, float at, float above);

// MIDI pitch (fractional) of a frequency: 69 at 440 Hz.
double midiPitchOf (double frequencyHz);

// The largest of 0.55 x row[b - 1], row[b], 0.55 x row[b + 1] for the bin b
// nearest the frequency; 0 when b lies outside 1..1022.
double peakMagnitudeNear (double frequencyHz, const float* row);

} // namespace quorelle
