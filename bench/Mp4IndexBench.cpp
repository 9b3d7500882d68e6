// MP4 files whose boxes make FFmpeg build an index, a list of stream records
// or a dictionary of gigabytes or seconds while it opens them: refused by the
// box walk before FFmpeg reads them. Beside them, what the walk costs a file
// that imports: the committed tone decoded whole, and the walk alone over a
// track of 100000 samples with two edits and over a million empty boxes.

#include "engine/import/AudioDecoding.h"
#include "engine/import/Mp4IndexBounds.h"
#include "support/FailureText.h"
#include "support/Mp4Fixtures.h"

#include <benchmark/benchmark.h>

namespace
{
using quorelle::test::Bytes;

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

const juce::File m4aFile ("/nowhere/a.m4a");

Bytes craftedForm (std::int64_t form)
{
    namespace test = quorelle::test;
    switch (form)
    {
    case 0:
        return test::fragmentedTone (89000000, false);
    case 1:
        return test::toneWithConstantSampleSize (89000000);
    case 2:
        return test::toneWithRepeatedEdits (400000);
    case 3:
        return test::toneWithFreeformItems (40000);
    default:
        return test::fragmentedTone (45, true, 100000, 999);
    }
}

// Argument: 0 a run of 89 million samples, 1 a constant size for as many, 2
// an edit list of 400000 repeats, 3 40000 freeform items, 4 a record of each
// of 1000 streams in each of 100000 fragments.
void refuseCraftedMp4 (benchmark::State& state)
{
    const auto block = blockOf (craftedForm (state.range (0)));
    for (auto _ : state)
    {
        const auto failure = quorelle::test::failureText ([&] { quorelle::decodeAudio (m4aFile, block, {}); });
        if (failure != quorelle::audioLimitsMessage && failure != quorelle::unsupportedAudioMessage)
            state.SkipWithError (failure.c_str());
    }
    state.counters["file_KiB"] = static_cast<double> (block.getSize()) / 1024.0;
}
BENCHMARK (refuseCraftedMp4)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->UseRealTime();

void decodeToneM4a (benchmark::State& state)
{
    const auto block = blockOf (quorelle::test::toneM4a());
    for (auto _ : state)
    {
        const auto audio = quorelle::decodeAudio (m4aFile, block, {});
        benchmark::DoNotOptimize (audio.mono.data());
    }
}
BENCHMARK (decodeToneM4a)->Unit (benchmark::kMillisecond)->UseRealTime();

// Argument 0: a track of 100000 samples whose two edits are worked out on its
// sample times; 1: the tone followed by a million empty boxes.
void walkMp4Boxes (benchmark::State& state)
{
    auto bytes = state.range (0) == 0
                     ? quorelle::test::toneWithUniformSamples (100000, { { 0, 1160998 }, { 50000 * 1024, 1160998 } })
                     : quorelle::test::toneM4a();
    if (state.range (0) == 1)
    {
        const auto free = quorelle::test::mp4Box ("free", {});
        for (int i = 0; i < 1000000; ++i)
            bytes.insert (bytes.end(), free.begin(), free.end());
    }
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        const auto counts = quorelle::countMp4Index (stream, {});
        benchmark::DoNotOptimize (counts.fileEntries);
    }
    state.counters["file_KiB"] = static_cast<double> (bytes.size()) / 1024.0;
}
BENCHMARK (walkMp4Boxes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
