#pragma once

#include "engine/records/Events.h"

#include <cstdint>
#include <vector>

namespace quorelle
{

inline const char* const timelineLimitMessage = "Source exceeds the canonical timeline limit.";

// The tick reached `seconds` after tick 0, walking the tempo events of `tempoMap`
// (other events are skipped); `bpm` holds until the first tempo event. Throws
// "Source exceeds the canonical timeline limit." when the exact value is not a
// finite number in 0..983040; otherwise rounds halves away from zero.
std::int64_t secondsToTicks (double seconds, const std::vector<MetaEvent>& tempoMap, double bpm);

// The absolute tick reached `seconds` after `startTick` on the same map (not the
// difference: callers subtract the start themselves).
std::int64_t ticksAfterSeconds (double seconds, std::int64_t startTick, const std::vector<MetaEvent>& tempoMap,
                                double bpm);

} // namespace quorelle
