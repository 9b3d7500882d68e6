// The tempo estimate on its own, on the frames of the longest file of each
// hop: 90 s scores the most lags (hop 512), 300 s the most frames (hop 2048).

#include "BenchAudioFiles.h"
#include "engine/features/Spectra.h"
#include "engine/features/TempoEstimate.h"
#include "engine/import/SourceImport.h"

#include <benchmark/benchmark.h>

namespace
{
const quorelle::Source& importedOnce (int seconds)
{
    static const auto ninety = quorelle::importSource (quorelle::bench::stereoWav (90), 0.0, {});
    static const auto fiveMinutes = quorelle::importSource (quorelle::bench::stereoWav (300), 0.0, {});
    return seconds == 90 ? ninety : fiveMinutes;
}

void estimateTempoOfTheFrames (benchmark::State& state)
{
    const auto seconds = static_cast<int> (state.range (0));
    const auto& source = importedOnce (seconds);
    const auto hop = quorelle::analysisHopSamples (source.durationSeconds);
    for (auto _ : state)
    {
        const auto estimate = quorelle::estimateTempo (source.features, hop, source.durationSeconds, {});
        benchmark::DoNotOptimize (estimate.bpm);
    }
}
BENCHMARK (estimateTempoOfTheFrames)->Arg (90)->Arg (300)->Unit (benchmark::kMicrosecond)->MeasureProcessCPUTime();
} // namespace
