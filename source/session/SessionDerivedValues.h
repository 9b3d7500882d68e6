#pragma once

#include "engine/SessionState.h"

#include <array>
#include <vector>

namespace quorelle
{

// What a stored session leaves out and its reader derives again. Kept in one
// place so that the reader depends on the analysis and the measures only here.

// The analysis of the sources read (its failures pass through unchanged).
TrackDna deriveSessionAnalysis (const std::vector<Source>& sources, double tempoOverride, int tonicOverride);

// The nine quality measures of a composition against the session read so far.
std::array<double, measureCount> deriveCompositionMeasures (const Composition& composition,
                                                            const SessionState& session);

} // namespace quorelle
