// How long the import of a four-minute WAV runs between two polls of its
// cancellation test: the controller's cancel and stop wait at most that long.
// The stretches from the start to the first poll and from the last poll to the
// end count as gaps too. Reported twice: in wall time, which a busy machine
// stretches, and in the importing thread's own CPU time, the work between polls.

#include "BenchAudioFiles.h"
#include "PollGaps.h"
#include "engine/import/SourceImport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace
{
using quorelle::bench::PollTime;
using quorelle::bench::pollTimeNow;
using quorelle::bench::widenLargestGaps;

void largestGapBetweenPolls (benchmark::State& state)
{
    const auto file = quorelle::bench::stereoWav (240);
    double largestWall = 0.0, largestCpu = 0.0, importMs = 0.0;
    std::size_t polls = 0;
    std::vector<PollTime> times;
    times.reserve (1 << 16);
    for (auto _ : state)
    {
        times.clear();
        times.push_back (pollTimeNow());
        auto source = quorelle::importSource (file, 0.0,
                                              [&times]
                                              {
                                                  times.push_back (pollTimeNow());
                                                  return false;
                                              });
        times.push_back (pollTimeNow());
        benchmark::DoNotOptimize (source.features.data());

        widenLargestGaps (times, largestWall, largestCpu);
        importMs = times.back().wallMs - times.front().wallMs;
        polls = times.size() - 2;
    }
    state.counters["largest_gap_ms"] = largestWall;
    state.counters["largest_cpu_gap_ms"] = largestCpu;
    state.counters["import_ms"] = importMs;
    state.counters["polls"] = static_cast<double> (polls);
}
BENCHMARK (largestGapBetweenPolls)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
