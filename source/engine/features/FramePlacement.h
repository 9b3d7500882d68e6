#pragma once

#include "engine/records/SourceRecords.h"

#include <algorithm>

namespace quorelle
{

// How far after its stored `time` a frame's evidence is placed, in seconds.
inline constexpr double frameEvidenceDelaySeconds = 0.0;

// Where on its file's timeline, in seconds, a frame's evidence (its onset,
// percussive weight, level and harmony) is placed: every step that maps a
// frame onto ticks goes through here. A frame that starts inside the file
// lands at most at its end; one stored past the end keeps its start, so the
// checks downstream see it as they always did.
inline double frameEvidenceSeconds (const FeatureFrame& frame, double durationSeconds)
{
    return std::min (frame.time + frameEvidenceDelaySeconds, std::max (frame.time, durationSeconds));
}

} // namespace quorelle
