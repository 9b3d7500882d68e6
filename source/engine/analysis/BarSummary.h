#pragma once

#include "engine/records/AnalysisRecords.h"

namespace quorelle
{

// Normalises every bar's energy, grids and harmony, weighs and roots it, sums
// the grids into `onsetProfile` and `percussiveProfile`, measures each bar's
// change from the one before (`salience`) and picks `phraseStarts` (ending with
// `length`); sets `harmonyStrength`.
void summariseBars (TrackDna& dna);

} // namespace quorelle
