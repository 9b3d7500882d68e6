// Import of the largest common case: five minutes of stereo 48 kHz 24-bit WAV,
// with its hash. Also times the stages on their own, the delay until a cancel
// is seen, and the memory one import takes at its peak.

#include "BenchAudioFiles.h"
#include "StageTimes.h"
#include "engine/features/FrameFeatures.h"
#include "engine/features/HarmonicPercussive.h"
#include "engine/features/OnsetEnvelope.h"
#include "engine/features/Spectra.h"
#include "engine/features/Tuning.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/SourceImport.h"
#include "engine/support/SourceFile.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
juce::File fiveMinuteWav()
{
    // The static makes the file once per process, on first use, and every benchmark below shares
    // it.
    static const auto file = quorelle::bench::stereoWav (300);
    return file;
}

void importFiveMinuteStereoWav (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    for (auto _ : state)
    {
        auto source = quorelle::importSource (file, 0.0, {});
        benchmark::DoNotOptimize (source.features.data());
    }
}
// Process CPU time counts work on every thread, and UseRealTime makes wall time the reported time.
BENCHMARK (importFiveMinuteStereoWav)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void stagesOfTheImport (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    // The bytes are read once, outside the loop; the hash and the decoder both take them.
    const auto bytes = quorelle::readSourceFile (file);
    quorelle::bench::StageTimes times;
    for (auto _ : state)
    {
        // Stages run in dependency order: spectra from the decoded mono signal, the split from the
        // spectra, and the features from both plus a tuning offset taken from the split.
        times.start();
        benchmark::DoNotOptimize (quorelle::contentHash (bytes));
        times.lap ("hash");
        const auto audio = quorelle::decodeAudio (file, bytes, {});
        times.lap ("decode");
        const auto frames = quorelle::computeSpectra (audio.mono, audio.durationSeconds, {});
        times.lap ("spectra");
        benchmark::DoNotOptimize (quorelle::shortHopTempoPulse (audio.mono, {}).data());
        times.lap ("pulse");
        const auto parts = quorelle::splitHarmonicPercussive (frames, {});
        times.lap ("split");
        const auto result =
            quorelle::frameFeatures (frames, parts, quorelle::tuningOffsetSemitones (parts, frames.frameCount));
        times.lap ("features");
        benchmark::DoNotOptimize (result.data());
    }
    times.report (state);
}
BENCHMARK (stagesOfTheImport)->Unit (benchmark::kMillisecond)->Iterations (3);

// Cancels after a spread of delays and reports the longest time from the
// cancel until the import gave up.
void cancelLatency (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    using Clock = std::chrono::steady_clock;
    double worst = 0.0;
    for (auto _ : state)
    {
        // There are 37 delays per iteration: 0 to 900 ms in 25 ms steps, each with a full import.
        for (int delayMs = 0; delayMs <= 900; delayMs += 25)
        {
            // Fresh flags for each delay keep one round's cancel from leaking into the next.
            std::atomic<bool> cancelled { false };
            std::atomic<long long> cancelledAt { 0 };
            std::thread canceller (
                [&]
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
                    // The time is stamped before the flag is raised, so the measured latency
                    // includes the store itself.
                    cancelledAt = Clock::now().time_since_epoch().count();
                    cancelled = true;
                });
            bool stopped = false;
            try
            {
                quorelle::importSource (file, 0.0, [&cancelled] { return cancelled.load(); });
            }
            catch (const std::runtime_error&)
            {
                // A cancel shows up as a thrown std::runtime_error. An import that finishes before
                // its delay runs out leaves stopped false, and that round adds nothing.
                stopped = true;
            }
            const auto end = Clock::now().time_since_epoch().count();
            // The join comes after end is read, so waiting for a canceller that is still sleeping
            // never counts toward the latency.
            canceller.join();
            if (stopped)
                worst = std::max (
                    worst, std::chrono::duration<double, std::milli> (Clock::duration (end - cancelledAt)).count());
        }
    }
    state.counters["worst_cancel_ms"] = worst;
}
BENCHMARK (cancelLatency)->Unit (benchmark::kMillisecond)->Iterations (1);

// The process's peak resident size after one import, less what it held
// before (run it alone: --benchmark_filter=peakMemoryOfOneImport).
void peakMemoryOfOneImport (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    rusage before {};
    // ru_maxrss is the process peak so far, read here as kilobytes; dividing by 1024 gives MiB.
    // The file is made before this reading, so its cost is already in the before value.
    getrusage (RUSAGE_SELF, &before);
    for (auto _ : state)
    {
        auto source = quorelle::importSource (file, 0.0, {});
        benchmark::DoNotOptimize (source.features.data());
    }
    rusage after {};
    getrusage (RUSAGE_SELF, &after);
    state.counters["peak_rss_before_MiB"] = static_cast<double> (before.ru_maxrss) / 1024.0;
    state.counters["peak_rss_after_MiB"] = static_cast<double> (after.ru_maxrss) / 1024.0;
}
BENCHMARK (peakMemoryOfOneImport)->Unit (benchmark::kMillisecond)->Iterations (1);
} // namespace
