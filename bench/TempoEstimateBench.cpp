// The tempo estimate on its own, on the short-hop pulse of the longest file
// of the short hop (90 s) and of a five-minute file (four times as many frames).

#include "BenchAudioFiles.h"
#include "engine/features/OnsetEnvelope.h"
#include "engine/features/Spectra.h"
#include "engine/features/TempoEstimate.h"
#include "engine/import/AudioDecoding.h"
#include "engine/support/SourceFile.h"

#include <benchmark/benchmark.h>

namespace
{
struct Pulse
{
    std::vector<double> values;
    double durationSeconds = 0.0;
};

Pulse pulseOf (int seconds)
{
    const auto file = quorelle::bench::stereoWav (seconds);
    const auto audio = quorelle::decodeAudio (file, quorelle::readSourceFile (file), {});
    return { quorelle::shortHopTempoPulse (audio.mono, {}), audio.durationSeconds };
}

const Pulse& pulseOnce (int seconds)
{
    static const auto ninety = pulseOf (90);
    static const auto fiveMinutes = pulseOf (300);
    return seconds == 90 ? ninety : fiveMinutes;
}

void estimateTempoOfThePulse (benchmark::State& state)
{
    const auto& pulse = pulseOnce (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        const auto estimate =
            quorelle::estimateTempo (pulse.values, quorelle::shortHopSamples, pulse.durationSeconds, {});
        benchmark::DoNotOptimize (estimate.bpm);
    }
}
BENCHMARK (estimateTempoOfThePulse)->Arg (90)->Arg (300)->Unit (benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
