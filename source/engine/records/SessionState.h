#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/SourceRecords.h"

#include <cstdint>
#include <vector>

namespace quorelle
{

inline constexpr std::size_t maxSessionSources = 16;
inline constexpr std::size_t maxSavedCandidates = 16;

// The whole session: what the controller commits, the host project stores and
// the editor shows.
struct SessionState
{
    std::vector<Source> sources;
    TrackDna analysis; // derived from `sources`; never stored
    Composition composition;
    bool hasResult = false;
    std::uint64_t seed = 1;
    int tonicOverride = -1;       // -1 automatic, else 0..11
    double tempoOverride = 0.0;   // 0 automatic, else 20..300 BPM
    bool sourcesAvailable = true; // derived; never stored
    std::vector<Composition> candidates;
    int selectedCandidate = -1;
    Intent intent;
};

} // namespace quorelle
