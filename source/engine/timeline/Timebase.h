#pragma once

#include <cstdint>

namespace quorelle
{

// Musical time is an integer count of ticks on one shared timeline.
inline constexpr std::int64_t ticksPerQuarter = 960;
inline constexpr std::int64_t ticksPerWholeNote = 4 * ticksPerQuarter;
inline constexpr std::int64_t ticksPer44Bar = 3840;

// No tick position, source offset, length or end may pass this (256 bars of 4/4).
inline constexpr std::int64_t canonicalRegionTicks = 983040;

// Bar-relative rhythm is described on 96 cells per bar.
inline constexpr int gridCellsPerBar = 96;

// n/d bar: n x 3840 / d ticks, integer division.
constexpr std::int64_t barTicks (int numerator, int denominator) noexcept
{
    return static_cast<std::int64_t> (numerator) * ticksPerWholeNote / denominator;
}

// One beat of a meter with the given denominator: 3840 / d ticks.
constexpr std::int64_t beatTicks (int denominator) noexcept
{
    return ticksPerWholeNote / denominator;
}

// The 96-cell grid position of a tick inside a 4/4 bar.
constexpr int gridCellOf (std::int64_t tick) noexcept
{
    const auto inBar = ((tick % ticksPer44Bar) + ticksPer44Bar) % ticksPer44Bar;
    return static_cast<int> (inBar * gridCellsPerBar / ticksPer44Bar);
}

} // namespace quorelle
