#pragma once

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/records/AnalysisRecords.h"

namespace quorelle
{

// `swing` from the late against the straight off-beats of `onsetProfile`, at
// the eighth or the sixteenth of the bar's beat, whichever holds more of them,
// and `swingPairTicks`, the length of the note pairs that swing.
void measureSwing (TrackDna& dna);

// `freeRegisters`: base notes away from where the material sits.
void chooseFreeRegisters (const AnalysisEvidence& evidence, TrackDna& dna);

// `meanDuration` in beats (notes, else sustained audio segments) and `density`
// in onsets per beat.
void measureNoteFlow (const AnalysisEvidence& evidence, TrackDna& dna);

} // namespace quorelle
