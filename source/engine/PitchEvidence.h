#pragma once

#include "engine/AnalysisEvidence.h"
#include "engine/AnalysisRecords.h"
#include "engine/SourceRecords.h"

#include <vector>

namespace quorelle
{

// Gathers the pitched notes of every source on the shared timeline, the
// pitch-class and bass weights of notes and audio frames, and the frame sums
// that the key centre and the moods weigh. Fills `pitchClassWeights`.
void gatherPitchEvidence (const std::vector<Source>& sources, TrackDna& dna, AnalysisEvidence& evidence);

} // namespace quorelle
