#include "engine/timeline/TempoMap.h"

#include "engine/support/Checks.h"
#include "engine/timeline/TempoMeter.h"

#include <cmath>
#include <limits>

namespace quorelle
{
namespace
{
enum class EventKind
{
    tempo,
    meter,
    other
};

EventKind kindOf (const juce::MidiMessage& message) noexcept
{
    if (isTempoEvent (message))
        return EventKind::tempo;
    if (isMeterEvent (message))
        return EventKind::meter;
    return EventKind::other;
}

bool isSupportedBpm (double bpm) noexcept
{
    return bpm >= minSessionBpm && bpm <= maxSessionBpm;
}

// A conductor placed far outside the region is refused when it is aligned;
// until then its events must not overflow on the way there.
std::int64_t shiftedTick (std::int64_t tick, std::int64_t offset) noexcept
{
    std::int64_t shifted = 0;
    if (__builtin_add_overflow (tick, offset, &shifted))
        return offset > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return shifted;
}
} // namespace

const Source& conductorOf (const std::vector<Source>& sources)
{
    require (! sources.empty(), noSourcesMessage);
    for (const auto& source : sources)
        if (! source.metadata.empty())
            return source;
    return sources.front();
}

SessionTempo sessionTempo (const Source& conductor, double tempoOverride)
{
    const auto tempo = tempoOverride > 0.0 ? SessionTempo { tempoOverride, 1.0 }
                                           : SessionTempo { conductor.tempo, conductor.tempoConfidence };
    require (std::isfinite (tempo.bpm) && isSupportedBpm (tempo.bpm), sessionBpmMessage);
    return tempo;
}

std::vector<MetaEvent> mergedTempoMap (const Source& conductor, double tempoOverride)
{
    const bool overridden = tempoOverride > 0.0;

    std::vector<MetaEvent> moved;
    moved.reserve (conductor.metadata.size());
    for (const auto& event : conductor.metadata)
        if (! (overridden && isTempoEvent (event.message)))
            moved.push_back ({ shiftedTick (event.tick, conductor.offset), event.message });
    sortMetaEvents (moved);

    std::vector<MetaEvent> map;
    map.reserve (moved.size());
    for (auto& event : moved)
    {
        const auto kind = kindOf (event.message);
        if (kind == EventKind::tempo)
            require (tempoSecondsPerQuarter (event.message) > 0.0 && isSupportedBpm (tempoBpm (event.message)),
                     unsupportedTempoMapMessage);

        // The later event of a kind at a tick takes the earlier one's place, also
        // when an event of the other kind lies between them (tempo, meter, tempo).
        auto* earlier = static_cast<MetaEvent*> (nullptr);
        for (auto it = map.rbegin(); it != map.rend() && it->tick == event.tick; ++it)
            if (kindOf (it->message) == kind)
            {
                earlier = &*it;
                break;
            }

        if (earlier != nullptr)
            *earlier = std::move (event);
        else
            map.push_back (std::move (event));
    }
    return map;
}

} // namespace quorelle
