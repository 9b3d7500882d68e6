// The import of five minutes of stereo 48 kHz 24-bit WAV as the worker runs it:
// through importInParallel and the controller's kind of pool, reading and
// hashing included. Paired, in each repetition, with `aubio tempo` on the same
// file when aubio is installed (it is a measuring tool here, never a
// dependency). Also times the stages with and without the pool, and measures
// the peak memory of one import on the pool, the longest stretch any thread
// works between two polls of the cancellation test, how long a cancel takes to
// end the import, and how long a cancel takes to reach the next command
// through a real controller.
//
// Run: quorelle_bench --benchmark_filter=Pooled

#include "BenchAudioFiles.h"
#include "StageTimes.h"
#include "engine/features/FrameFeatures.h"
#include "engine/features/HarmonicPercussive.h"
#include "engine/features/HitPlacement.h"
#include "engine/features/OnsetEnvelope.h"
#include "engine/features/Spectra.h"
#include "engine/features/TempoEstimate.h"
#include "engine/features/Tuning.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioSourceAnalysis.h"
#include "engine/import/SourceImport.h"
#include "engine/support/SourceFile.h"
#include "session/AnalysisPool.h"
#include "session/ParallelImport.h"
#include "session/SessionController.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace quorelle;
using Clock = std::chrono::steady_clock;

const char* const aubioPath = "/usr/bin/aubio";

juce::File fiveMinuteWav()
{
    static const auto file = bench::stereoWav (300);
    return file;
}

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// What the worker's import task does with one file.
Source importAsTheWorkerDoes (const juce::File& file, const ParallelFor& parallel, const CancelTest& isCancelled)
{
    auto sources = importInParallel (
        1, [&] (int, const CancelTest& test) { return importSource (file, 0.0, test, parallel); }, isCancelled, {},
        parallel);
    return std::move (sources.front());
}

double aubioTempoMs (const juce::File& file)
{
    juce::ChildProcess aubio;
    const auto start = Clock::now();
    if (! aubio.start (juce::StringArray { aubioPath, "tempo", file.getFullPathName() }))
        return -1.0;
    aubio.readAllProcessOutput();
    aubio.waitForProcessToFinish (-1);
    return msSince (start);
}

// Each repetition imports once and runs `aubio tempo` once, one after the
// other; the ratio is ours over aubio's. Read the medians.
void PooledImportAgainstAubioTempo (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    if (! juce::File (aubioPath).existsAsFile())
    {
        state.SkipWithError ("aubio is not installed (apt-get install aubio-tools)");
        return;
    }
    AnalysisPool pool;
    const auto parallel = pool.parallelFor();
    std::atomic<bool> cancelled { false };
    const CancelTest isCancelled = [&cancelled] { return cancelled.load(); };
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto source = importAsTheWorkerDoes (file, parallel, isCancelled);
        ours = msSince (start);
        benchmark::DoNotOptimize (source.features.data());
        theirs = aubioTempoMs (file);
    }
    state.counters["ours_ms"] = ours;
    state.counters["aubio_ms"] = theirs;
    state.counters["ratio"] = ours / theirs;
    state.counters["threads"] = pool.helperCount() + 1;
}
BENCHMARK (PooledImportAgainstAubioTempo)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (7);

// The stages one by one on one thread (0 helpers) and on the whole pool.
void PooledImportStages (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    AnalysisPool pool (static_cast<int> (state.range (0)));
    const auto parallel = pool.parallelFor();
    bench::StageTimes times;
    for (auto _ : state)
    {
        times.start();
        const auto bytes = readSourceFile (file);
        times.lap ("read");
        benchmark::DoNotOptimize (contentHash (bytes));
        times.lap ("hash");
        auto audio = decodeAudio (file, bytes, {});
        times.lap ("decode");
        benchmark::DoNotOptimize (levelOverview (audio.mono, parallel));
        times.lap ("overview");
        // The frames and the short-hop pulse in one pass, as the import computes them.
        const auto [frames, pulse, shortHopOnset, shortHopLowOnset] =
            spectraAndShortHopPulse (audio.mono, audio.durationSeconds, {}, parallel);
        times.lap ("spectra_pulse");
        const auto parts = splitHarmonicPercussive (frames, {}, parallel);
        times.lap ("split");
        const auto tuning = tuningOffsetSemitones (parts, frames.frameCount);
        times.lap ("tuning");
        auto features = frameFeatures (frames, parts, tuning, {}, parallel);
        times.lap ("features");
        carryShortHopHits (features, frames.hop, shortHopOnset, shortHopLowOnset);
        times.lap ("hits");
        benchmark::DoNotOptimize (features.data());
        benchmark::DoNotOptimize (estimateTempo (pulse, shortHopSamples, audio.durationSeconds, {}));
        times.lap ("tempo");
    }
    times.report (state);
    state.counters["threads"] = pool.helperCount() + 1;
}
BENCHMARK (PooledImportStages)
    ->Arg (1)
    ->Arg (AnalysisPool::defaultThreads())
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);

// The process's peak resident size after one import on the pool, less what it
// held before (run it alone: --benchmark_filter=PooledImportPeakMemory).
void PooledImportPeakMemory (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    AnalysisPool pool;
    const auto parallel = pool.parallelFor();
    rusage before {};
    getrusage (RUSAGE_SELF, &before);
    for (auto _ : state)
    {
        auto source = importAsTheWorkerDoes (file, parallel, {});
        benchmark::DoNotOptimize (source.features.data());
    }
    rusage after {};
    getrusage (RUSAGE_SELF, &after);
    state.counters["peak_rss_before_MiB"] = static_cast<double> (before.ru_maxrss) / 1024.0;
    state.counters["peak_rss_after_MiB"] = static_cast<double> (after.ru_maxrss) / 1024.0;
}
BENCHMARK (PooledImportPeakMemory)->Unit (benchmark::kMillisecond)->Iterations (1);

// The thread's own CPU time and the wall clock at its last poll.
struct LastPoll
{
    int import = -1; // which import the poll belonged to
    double cpuMs = 0.0;
    double wallMs = 0.0;
};
thread_local LastPoll lastPoll;

double threadCpuMs()
{
    timespec cpu {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu);
    return static_cast<double> (cpu.tv_sec) * 1e3 + static_cast<double> (cpu.tv_nsec) * 1e-6;
}

double wallMs()
{
    return std::chrono::duration<double, std::milli> (Clock::now().time_since_epoch()).count();
}

// The longest stretch of its own CPU time that any thread of the pool spends
// between two polls inside an import (a helper waiting for work spends none),
// and the longest wall-clock stretch the importing thread goes without a poll,
// waits for helpers included. The stretches from the start to the first poll
// and from the last poll to the end count too.
void PooledImportLongestStretchBetweenPolls (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    AnalysisPool pool;
    const auto parallel = pool.parallelFor();
    std::mutex largestMutex;
    double largestCpu = 0.0, largestCallerWall = 0.0;
    const auto caller = std::this_thread::get_id();
    std::atomic<int> import { 0 };
    // Every thread starts counting at its first poll of each import.
    const auto notePoll = [&]
    {
        const auto cpu = threadCpuMs();
        const auto wall = wallMs();
        const auto current = import.load();
        if (lastPoll.import == current)
        {
            const std::lock_guard lock (largestMutex);
            largestCpu = std::max (largestCpu, cpu - lastPoll.cpuMs);
            if (std::this_thread::get_id() == caller)
                largestCallerWall = std::max (largestCallerWall, wall - lastPoll.wallMs);
        }
        lastPoll = { current, cpu, wall };
    };
    for (auto _ : state)
    {
        ++import;
        notePoll();
        auto source = importAsTheWorkerDoes (file, parallel,
                                             [&]
                                             {
                                                 notePoll();
                                                 return false;
                                             });
        notePoll();
        benchmark::DoNotOptimize (source.features.data());
    }
    state.counters["largest_cpu_gap_ms"] = largestCpu;
    state.counters["largest_caller_wall_gap_ms"] = largestCallerWall;
}
BENCHMARK (PooledImportLongestStretchBetweenPolls)->Unit (benchmark::kMillisecond)->Iterations (5);

// A cancel at a spread of moments: the longest and the median time from the
// cancel until the import has ended (every chunk on every thread included).
void PooledImportCancelLatency (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    AnalysisPool pool;
    const auto parallel = pool.parallelFor();
    std::vector<double> latencies;
    double worstAtMs = 0.0;
    for (auto _ : state)
    {
        for (int delayMs = 0; delayMs <= 600; delayMs += 10)
        {
            std::atomic<bool> cancelled { false };
            std::atomic<Clock::rep> cancelledAt { 0 };
            std::thread canceller (
                [&]
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
                    cancelledAt = Clock::now().time_since_epoch().count();
                    cancelled = true;
                });
            bool stopped = false;
            try
            {
                importAsTheWorkerDoes (file, parallel, [&cancelled] { return cancelled.load(); });
            }
            catch (const std::runtime_error&)
            {
                stopped = true;
            }
            const auto end = Clock::now().time_since_epoch().count();
            canceller.join();
            if (! stopped)
                continue;
            const auto latency =
                std::chrono::duration<double, std::milli> (Clock::duration (end - cancelledAt)).count();
            if (latencies.empty() || latency > *std::max_element (latencies.begin(), latencies.end()))
                worstAtMs = delayMs;
            latencies.push_back (latency);
        }
    }
    std::sort (latencies.begin(), latencies.end());
    state.counters["cancels"] = static_cast<double> (latencies.size());
    state.counters["worst_cancel_at_ms"] = worstAtMs;
    state.counters["worst_cancel_ms"] = latencies.empty() ? 0.0 : latencies.back();
    state.counters["median_cancel_ms"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
}
BENCHMARK (PooledImportCancelLatency)->Unit (benchmark::kMillisecond)->Iterations (1);

// Through a real controller: import, cancel `delay` ms later and post the next
// command at once (a failure, the cheapest command that shows it ran); the
// time from the cancel until that command's detail shows.
void PooledImportCancelToNextCommand (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    PlaybackExchange exchange;
    SessionController controller (exchange);
    std::vector<double> latencies;
    int round = 0;
    for (auto _ : state)
    {
        for (int repeat = 0; repeat < 5; ++repeat)
        {
            const juce::String mark = "next " + juce::String (++round);
            controller.importFiles (juce::StringArray { file.getFullPathName() }, 0.0, false);
            std::this_thread::sleep_for (std::chrono::milliseconds (state.range (0)));
            const auto start = Clock::now();
            controller.cancel();
            controller.failure (mark);
            while (controller.snapshot().detail != mark)
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            latencies.push_back (msSince (start));
        }
    }
    std::sort (latencies.begin(), latencies.end());
    state.counters["worst_ms"] = latencies.back();
    state.counters["median_ms"] = latencies[latencies.size() / 2];
}
BENCHMARK (PooledImportCancelToNextCommand)
    ->Arg (125)
    ->Arg (250)
    ->Arg (300)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
} // namespace
