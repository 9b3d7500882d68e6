#pragma once

#include <vector>

namespace quorelle
{

// Whether an interval above the tonic (0..11) belongs to a scale. Auto (0) and
// every value outside 1..9 enforce nothing, so every interval passes.
bool isScaleTone (int interval, int scale);

// The semitone intervals of a scale above its tonic, ascending. Auto and every
// value outside 1..9 give the natural minor list, which the motif falls back on.
std::vector<int> scaleIntervals (int scale);

} // namespace quorelle
