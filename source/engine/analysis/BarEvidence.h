#pragma once

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/records/AnalysisRecords.h"
#include "engine/records/SourceRecords.h"
#include "engine/timeline/TempoPrefixTable.h"

#include <vector>

namespace quorelle
{

// Fills every bar with the onsets, percussive hits, register energy, level and
// harmony of the notes and audio frames that fall in it, and counts onsets and
// sustained audio segments. `timeline` holds the merged map at the session BPM.
void gatherBarEvidence (const std::vector<Source>& sources, const TempoPrefixTable& timeline, TrackDna& dna,
                        AnalysisEvidence& evidence);

} // namespace quorelle
