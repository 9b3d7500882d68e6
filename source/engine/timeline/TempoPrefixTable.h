#pragma once

#include "engine/records/Events.h"

#include <cstdint>
#include <vector>

namespace quorelle
{

// The tempo walk of secondsToTicks / ticksAfterSeconds done once: one point per
// tempo event with its tick, its time and the tempo that holds after it, so that
// converting the thousands of audio frame times of a source set searches the
// table instead of walking a map of up to 4096 events per frame. Every time and
// tick comes out of the same operations in the same order as the walk, so the
// results are bit-identical to quorelle::ticksAfterSeconds.
class TempoPrefixTable
{
public:
    TempoPrefixTable (const std::vector<MetaEvent>& tempoMap, double bpm);

    // The time of a tick from tick 0 (an event exactly at the tick is applied).
    double secondsAtTick (std::int64_t tick) const;

    // The tick reached `seconds` after tick 0, with the same limit, message and
    // rounding as quorelle::secondsToTicks.
    std::int64_t tickAtSeconds (double seconds) const;

    // Same result as quorelle::ticksAfterSeconds (seconds, startTick, tempoMap, bpm).
    std::int64_t ticksAfterSeconds (double seconds, std::int64_t startTick) const
    {
        return tickAtSeconds (secondsAtTick (startTick) + seconds);
    }

private:
    struct Point
    {
        std::int64_t tick = 0;
        double seconds = 0.0;
        double bpm = 0.0; // the tempo from this point on
    };

    const Point& lastPointAtOrBeforeTick (std::int64_t tick) const;
    const Point& lastPointAtOrBeforeSeconds (double seconds) const;

    Point origin;
    std::vector<Point> points;
    // A map from the analysis is sorted and its times never fall; any other
    // map is searched the way the walk goes, event by event.
    bool ticksAscending = true;
    bool secondsAscending = true;
};

} // namespace quorelle
