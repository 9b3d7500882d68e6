#pragma once

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/records/AnalysisRecords.h"

namespace quorelle
{

// `swing` from the late against the straight 16th off-beats of `onsetProfile`.
void measureSwing (TrackDna& dna);

// `freeRegisters`: base notes away from where the material sits.
void chooseFreeRegisters (const AnalysisEvidence& evidence, TrackDna& dna);

// `meanDuration` in beats (notes, else sustained audio segments) and `density`
// in onsets per beat.
void measureNoteFlow (const AnalysisEvidence& evidence, TrackDna& dna);

} // namespace quorelle
