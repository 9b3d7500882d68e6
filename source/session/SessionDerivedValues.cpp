#include "session/SessionDerivedValues.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>

// SEAM: stand-ins until the analysis merge (analyseTrackDna) and the composition
// measures (measureComposition) are on main; replace both bodies with those
// calls. The stand-in keeps only what the stored compositions are checked
// against: the combined hash and the length of the source set.

namespace quorelle
{

TrackDna deriveSessionAnalysis (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
{
    juce::ignoreUnused (tempoOverride, tonicOverride);
    TrackDna analysis;
    juce::String labels;
    for (const auto& source : sources)
    {
        labels << source.hash << ":" << juce::String (source.offset) << ":" << source.roleHint << ";";
        analysis.length = std::max (analysis.length, source.offset + source.length);
    }
    const auto utf8 = labels.toRawUTF8();
    analysis.hash = juce::SHA256 (utf8, labels.getNumBytesAsUTF8()).toHexString();
    return analysis;
}

std::array<double, measureCount> deriveCompositionMeasures (const Composition& composition, const SessionState& session)
{
    juce::ignoreUnused (composition, session);
    return {};
}

} // namespace quorelle
