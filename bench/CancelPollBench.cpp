// How long the import of a four-minute WAV runs between two polls of its
// cancellation test: the controller's cancel and stop wait at most that long.
// The stretches from the start to the first poll and from the last poll to the
// end count as gaps too. Reported twice: in wall time, which a busy machine
// stretches, and in the importing thread's own CPU time, the work between polls.

#include "engine/import/SourceImport.h"
#include "BenchAudioFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace
{
struct PollTime
{
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

PollTime now()
{
    timespec cpu {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return { std::chrono::duration<double, std::milli> (wall).count(),
             static_cast<double> (cpu.tv_sec) * 1e3 + static_cast<double> (cpu.tv_nsec) * 1e-6 };
}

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
        times.push_back (now());
        auto source = quorelle::importSource (file, 0.0,
                                              [&times]
                                              {
                                                  times.push_back (now());
                                                  return false;
                                              });
        times.push_back (now());
        benchmark::DoNotOptimize (source.features.data());

        for (std::size_t i = 1; i < times.size(); ++i)
        {
            largestWall = std::max (largestWall, times[i].wallMs - times[i - 1].wallMs);
            largestCpu = std::max (largestCpu, times[i].cpuMs - times[i - 1].cpuMs);
        }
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
