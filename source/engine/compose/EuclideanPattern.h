#pragma once

#include <vector>

namespace quorelle
{

// `pulses` onsets spread as evenly as integers allow over `steps` steps (at
// least one step; the pulses are held to 0..steps), turned so that the first
// onset lands on step `rotation` (taken modulo the steps, negative values
// wrapping round).
std::vector<bool> euclideanPattern (int pulses, int steps, int rotation);

} // namespace quorelle
