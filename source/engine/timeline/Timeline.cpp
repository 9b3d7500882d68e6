/*
 * Converts seconds to ticks by walking the tempo events in map order from tick 0, with `bpm` in
 * force until the first one. ticksAfterSeconds walks the same map to find the time of its start
 * tick, then hands that time plus the span to secondsToTicks. TempoPrefixTable repeats these exact
 * operations in the same order, so any change here must be mirrored there to keep its results
 * bit-identical.
 */
#include "engine/timeline/Timeline.h"

#include "engine/support/Checks.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"

#include <cmath>

namespace quorelle
{
namespace
{
constexpr double tickRate = static_cast<double> (ticksPerQuarter);

double segmentSeconds (std::int64_t ticks, double bpm)
{
    return static_cast<double> (ticks) * 60.0 / (bpm * tickRate);
}
} // namespace

std::int64_t secondsToTicks (double seconds, const std::vector<MetaEvent>& tempoMap, double bpm)
{
    std::int64_t segmentTick = 0;
    double segmentTime = 0.0;
    double currentBpm = bpm;

    for (const auto& event : tempoMap)
    {
        if (! isTempoEvent (event.message))
            continue;

        // An event at exactly `seconds` is still applied. A tempo event with a zero value keeps
        // the previous tempo but still moves the segment start.
        const auto eventTime = segmentTime + segmentSeconds (event.tick - segmentTick, currentBpm);
        if (eventTime > seconds)
            break;

        const auto secondsPerQuarter = tempoSecondsPerQuarter (event.message);
        if (secondsPerQuarter > 0.0)
            currentBpm = 60.0 / secondsPerQuarter;
        segmentTick = event.tick;
        segmentTime = eventTime;
    }

    // Example: 1.5 s at 120 BPM with no tempo events gives 1.5 * 120 * 960 / 60 = 2880 ticks.
    const auto ticks = (seconds - segmentTime) * currentBpm * tickRate / 60.0 + static_cast<double> (segmentTick);

    // Tested on the exact value: 983040.4 is refused, not rounded into range.
    require (std::isfinite (ticks) && ticks >= 0.0 && ticks <= static_cast<double> (canonicalRegionTicks),
             timelineLimitMessage);
    return std::llround (ticks);
}

std::int64_t ticksAfterSeconds (double seconds, std::int64_t startTick, const std::vector<MetaEvent>& tempoMap,
                                double bpm)
{
    std::int64_t segmentTick = 0;
    double segmentTime = 0.0;
    double currentBpm = bpm;

    for (const auto& event : tempoMap)
    {
        if (! isTempoEvent (event.message))
            continue;
        // Events at the start tick are applied. The first event past it ends the walk, so the
        // start's time uses only the tempos that hold up to it.
        if (event.tick > startTick)
            break;

        segmentTime += segmentSeconds (event.tick - segmentTick, currentBpm);
        const auto secondsPerQuarter = tempoSecondsPerQuarter (event.message);
        if (secondsPerQuarter > 0.0)
            currentBpm = 60.0 / secondsPerQuarter;
        segmentTick = event.tick;
    }

    const auto startTime = segmentTime + segmentSeconds (startTick - segmentTick, currentBpm);
    // Returns an absolute tick on the whole map, so the same limit check applies to start plus
    // span.
    return secondsToTicks (startTime + seconds, tempoMap, bpm);
}

} // namespace quorelle
