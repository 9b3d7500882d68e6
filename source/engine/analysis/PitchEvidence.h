#pragma once

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/records/AnalysisRecords.h"
#include "engine/records/SourceRecords.h"

#include <vector>

namespace quorelle
{

// Gathers the pitched notes of every source on the shared timeline, the
// pitch-class and bass weights of notes and audio frames, and the frame sums
// that the key centre and the moods weigh. Fills `pitchClassWeights`.
void gatherPitchEvidence (const std::vector<Source>& sources, TrackDna& dna, AnalysisEvidence& evidence);

} // namespace quorelle
