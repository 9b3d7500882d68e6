// The file work of a restore of the twelve five-minute stems: every source
// checked against its hash alone, and checked with the previews decoded from
// the bytes checked, as the restore does. The difference is what the previews
// cost a reopen. One run each (Iterations 1); ask for repetitions for a median.

#include "engine/import/AudioSourceAnalysis.h"
#include "engine/support/SourceFile.h"
#include "session/RestoredPreviews.h"
#include "session/SourceAvailability.h"

#include "SongStems.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorelle;

SessionState stemSession()
{
    SessionState state;
    for (const auto& path : bench::songStems (12, 300))
    {
        Source source;
        source.path = path;
        source.kind = audioSourceKind;
        source.hash = contentHash (juce::File (path));
        state.sources.push_back (source);
    }
    return state;
}

void twelveStemsRestoreChecksOnly (benchmark::State& run)
{
    auto state = stemSession();
    for (auto _ : run)
    {
        markSourceAvailability ({ &state }, {});
        if (! state.sourcesAvailable)
            run.SkipWithError ("a stem is unavailable");
    }
}
BENCHMARK (twelveStemsRestoreChecksOnly)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

void twelveStemsRestoreChecksAndPreviews (benchmark::State& run)
{
    auto state = stemSession();
    for (auto _ : run)
    {
        const RestoredPreviews previews ({ &state }, {});
        previews.fill (state);
        if (! state.sourcesAvailable || state.sources.back().previewSamples.size() != maxPreviewSamples)
            run.SkipWithError ("a stem is unavailable or has no preview");
    }
}
BENCHMARK (twelveStemsRestoreChecksAndPreviews)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
