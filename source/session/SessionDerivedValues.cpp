#include "session/SessionDerivedValues.h"

#include "engine/TrackDnaAnalysis.h"

// SEAM: the measures stand in until the composition measures (measureComposition)
// are on main; replace that body with the call.

namespace quorelle
{

TrackDna deriveSessionAnalysis (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
{
    return analyseTrackDna (sources, tempoOverride, tonicOverride);
}

std::array<double, measureCount> deriveCompositionMeasures (const Composition& composition, const SessionState& session)
{
    juce::ignoreUnused (composition, session);
    return {};
}

} // namespace quorelle
