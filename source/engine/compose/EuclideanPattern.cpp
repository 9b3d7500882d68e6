/*
 * Builds an on/off step pattern by adding the pulse count to a running sum each step and marking
 * an onset whenever the sum reaches the step count. It then rotates the pattern so that its first
 * onset sits on step `rotation`. For example, 3 pulses over 8 steps accumulate as 0,0,1,0,0,1,0,1;
 * with rotation 0 this becomes 1,0,0,1,0,1,0,0.
 */
#include "engine/compose/EuclideanPattern.h"

#include <algorithm>

namespace quorelle
{

std::vector<bool> euclideanPattern (int pulses, int steps, int rotation)
{
    // Zero or negative step counts become a single step, so the modulo arithmetic below never
    // divides by zero.
    const int n = std::max (1, steps);
    const int p = std::clamp (pulses, 0, n);
    // With no pulses or all pulses there is nothing to spread, and this early return also
    // guarantees that the search below finds an onset.
    if (p == 0 || p == n)
        return std::vector<bool> (static_cast<std::size_t> (n), p == n);

    // A running sum that overflows the step count once per pulse.
    std::vector<bool> accumulated (static_cast<std::size_t> (n), false);
    int sum = 0;
    for (int s = 0; s < n; ++s)
    {
        sum += p;
        if (sum >= n)
        {
            accumulated[static_cast<std::size_t> (s)] = true;
            sum -= n;
        }
    }

    // Index of the first onset in the accumulated pattern (2 in the 3-of-8 example); the rotation
    // is measured from it.
    const int first = static_cast<int> (std::find (accumulated.begin(), accumulated.end(), true) - accumulated.begin());
    // Wraps any rotation into 0..n-1, negatives included: -3 over 8 steps gives 5.
    const int turn = (rotation % n + n) % n;
    std::vector<bool> pattern (static_cast<std::size_t> (n));
    for (int s = 0; s < n; ++s)
        pattern[static_cast<std::size_t> (s)] = accumulated[static_cast<std::size_t> ((s + first - turn + n) % n)];
    return pattern;
}

} // namespace quorelle
