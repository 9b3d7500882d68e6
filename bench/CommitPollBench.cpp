// How long a stale import commit keeps a cancel or a newer command waiting in
// its longest step: the encoding of a freshly imported five-minute source (its
// JSON written and deflated, then the base64 text and digest).

#include "engine/import/SourceImport.h"
#include "session/StoredState.h"

#include "BenchAudioFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace
{
using namespace quorelle;
using Clock = std::chrono::steady_clock;

const SessionState& importedSession()
{
    static const SessionState state = []
    {
        SessionState made;
        made.sources.push_back (importSource (bench::stereoWav (300), 0.0, {}));
        made.analysis.hash = "0";
        return made;
    }();
    return state;
}

// A cancel arriving every 3 ms into the encoding in turn: how long after it the
// encoding gives up ("Cancelled"), the longest of them.
void latestGiveUpAfterACancelInAnImportCommit (benchmark::State& run)
{
    const auto& state = importedSession();
    double latestMs = 0.0, encodingMs = 0.0;
    int cancels = 0;
    for (auto _ : run)
    {
        const auto whole = Clock::now();
        storeState (state, {}, true);
        encodingMs = std::chrono::duration<double, std::milli> (Clock::now() - whole).count();
        for (int step = 0;; ++step)
        {
            const auto start = Clock::now();
            const auto cancelAt = start + std::chrono::milliseconds (3 * step);
            try
            {
                storeState (state, {}, true, [cancelAt] { return Clock::now() >= cancelAt; });
                break; // finished before the cancel came
            }
            catch (const std::runtime_error&)
            {
                latestMs =
                    std::max (latestMs, std::chrono::duration<double, std::milli> (Clock::now() - cancelAt).count());
                ++cancels;
            }
        }
    }
    run.counters["latest_give_up_ms"] = latestMs;
    run.counters["encoding_ms"] = encodingMs;
    run.counters["cancels"] = cancels;
}
BENCHMARK (latestGiveUpAfterACancelInAnImportCommit)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

} // namespace
