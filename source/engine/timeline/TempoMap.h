#pragma once

#include "engine/records/Events.h"
#include "engine/records/SourceRecords.h"

#include <vector>

namespace quorelle
{

inline constexpr double minSessionBpm = 20.0;
inline constexpr double maxSessionBpm = 300.0;

inline const char* const noSourcesMessage = "Import a source first.";
inline const char* const sessionBpmMessage = "Confirm BPM between 20 and 300 in Advanced.";
inline const char* const unsupportedTempoMapMessage = "Tempo map contains unsupported BPM.";

// The source whose tempo and meter events make the timeline: the first one that
// carries any, else the first source. `sources` must not be empty.
const Source& conductorOf (const std::vector<Source>& sources);

struct SessionTempo
{
    double bpm = 0.0;
    double confidence = 0.0;
};

// The override when above 0, else the conductor's own tempo; refuses anything
// outside 20..300 BPM.
SessionTempo sessionTempo (const Source& conductor, double tempoOverride);

// The conductor's events moved by its offset and stably sorted, at most one
// tempo and one meter event per tick (the later one at a tick wins). With an
// override the tempo events are left out: the override is then the one tempo.
std::vector<MetaEvent> mergedTempoMap (const Source& conductor, double tempoOverride);

} // namespace quorelle
