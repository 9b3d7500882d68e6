// Import of the largest common case: five minutes of stereo 48 kHz 24-bit WAV,
// with its hash. Also times the stages on their own, the delay until a cancel
// is seen, and the memory one import takes at its peak.

#include "engine/import/AudioDecoding.h"
#include "engine/features/FrameFeatures.h"
#include "engine/features/HarmonicPercussive.h"
#include "engine/support/SourceFile.h"
#include "engine/import/SourceImport.h"
#include "engine/features/Spectra.h"
#include "engine/features/Tuning.h"
#include "BenchAudioFiles.h"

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
BENCHMARK (importFiveMinuteStereoWav)->Unit (benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void stagesOfTheImport (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    const auto bytes = quorelle::readSourceFile (file);
    using Clock = std::chrono::steady_clock;
    double hash = 0, decode = 0, spectra = 0, split = 0, features = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize (quorelle::contentHash (bytes));
        const auto t1 = Clock::now();
        const auto audio = quorelle::decodeAudio (file, bytes, {});
        const auto t2 = Clock::now();
        const auto frames = quorelle::computeSpectra (audio.mono, audio.durationSeconds, {});
        const auto t3 = Clock::now();
        const auto parts = quorelle::splitHarmonicPercussive (frames, {});
        const auto t4 = Clock::now();
        const auto result =
            quorelle::frameFeatures (frames, parts, quorelle::tuningOffsetSemitones (parts, frames.frameCount));
        const auto t5 = Clock::now();
        benchmark::DoNotOptimize (result.data());
        const auto ms = [] (Clock::time_point a, Clock::time_point b)
        { return std::chrono::duration<double, std::milli> (b - a).count(); };
        hash += ms (t0, t1);
        decode += ms (t1, t2);
        spectra += ms (t2, t3);
        split += ms (t3, t4);
        features += ms (t4, t5);
    }
    const auto n = static_cast<double> (state.iterations());
    state.counters["hash_ms"] = hash / n;
    state.counters["decode_ms"] = decode / n;
    state.counters["spectra_ms"] = spectra / n;
    state.counters["split_ms"] = split / n;
    state.counters["features_ms"] = features / n;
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
        for (int delayMs = 0; delayMs <= 900; delayMs += 25)
        {
            std::atomic<bool> cancelled { false };
            std::atomic<long long> cancelledAt { 0 };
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
                quorelle::importSource (file, 0.0, [&cancelled] { return cancelled.load(); });
            }
            catch (const std::runtime_error&)
            {
                stopped = true;
            }
            const auto end = Clock::now().time_since_epoch().count();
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
