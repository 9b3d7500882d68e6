#include "engine/timeline/TempoPrefixTable.h"

#include "engine/support/Checks.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"
#include "engine/timeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorelle
{
namespace
{
constexpr double tickRate = static_cast<double> (ticksPerQuarter);

// Written exactly as the walk in Timeline.cpp writes it: the same operations in
// the same order give the same bits.
double segmentSeconds (std::int64_t ticks, double bpm)
{
    return static_cast<double> (ticks) * 60.0 / (bpm * tickRate);
}

// b - a; a span too wide for 64 bits saturates, far past the region either way.
std::int64_t tickSpan (std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t span = 0;
    if (__builtin_sub_overflow (b, a, &span))
        return b > a ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return span;
}
} // namespace

TempoPrefixTable::TempoPrefixTable (const std::vector<MetaEvent>& tempoMap, double bpm)
{
    origin = { 0, 0.0, bpm };
    points.reserve (tempoMap.size());
    const Point* previous = &origin;
    for (const auto& event : tempoMap)
    {
        if (! isTempoEvent (event.message))
            continue;

        Point point;
        point.tick = event.tick;
        point.seconds = previous->seconds + segmentSeconds (tickSpan (previous->tick, event.tick), previous->bpm);
        const auto secondsPerQuarter = tempoSecondsPerQuarter (event.message);
        point.bpm = secondsPerQuarter > 0.0 ? 60.0 / secondsPerQuarter : previous->bpm;

        if (! points.empty())
        {
            ticksAscending = ticksAscending && point.tick >= points.back().tick;
            secondsAscending = secondsAscending && point.seconds >= points.back().seconds;
        }
        points.push_back (point);
        previous = &points.back();
    }
}

const TempoPrefixTable::Point& TempoPrefixTable::lastPointAtOrBeforeTick (std::int64_t tick) const
{
    // The walk stops at the first event after the tick.
    std::size_t applied = 0;
    if (ticksAscending)
        applied = static_cast<std::size_t> (std::upper_bound (points.begin(), points.end(), tick,
                                                              [] (std::int64_t value, const Point& point)
                                                              { return value < point.tick; }) -
                                            points.begin());
    else
        while (applied < points.size() && ! (points[applied].tick > tick))
            ++applied;
    return applied == 0 ? origin : points[applied - 1];
}

const TempoPrefixTable::Point& TempoPrefixTable::lastPointAtOrBeforeSeconds (double seconds) const
{
    // The walk stops at the first event whose time lies after the requested one.
    std::size_t applied = 0;
    if (secondsAscending)
        applied = static_cast<std::size_t> (std::upper_bound (points.begin(), points.end(), seconds,
                                                              [] (double value, const Point& point)
                                                              { return point.seconds > value; }) -
                                            points.begin());
    else
        while (applied < points.size() && ! (points[applied].seconds > seconds))
            ++applied;
    return applied == 0 ? origin : points[applied - 1];
}

double TempoPrefixTable::secondsAtTick (std::int64_t tick) const
{
    const auto& point = lastPointAtOrBeforeTick (tick);
    return point.seconds + segmentSeconds (tickSpan (point.tick, tick), point.bpm);
}

std::int64_t TempoPrefixTable::tickAtSeconds (double seconds) const
{
    const auto& point = lastPointAtOrBeforeSeconds (seconds);
    const auto ticks = (seconds - point.seconds) * point.bpm * tickRate / 60.0 + static_cast<double> (point.tick);

    // Tested on the exact value: 983040.4 is refused, not rounded into range.
    require (std::isfinite (ticks) && ticks >= 0.0 && ticks <= static_cast<double> (canonicalRegionTicks),
             timelineLimitMessage);
    return std::llround (ticks);
}

} // namespace quorelle
