// MP4 files whose boxes make FFmpeg build an index, a list of stream records,
// its array of fragments or a dictionary of gigabytes or seconds, or read
// chapter titles by the hundred thousand, while it opens them: refused by the
// box walk before FFmpeg reads them. Beside them, what the walk costs a file
// that imports: the committed tone decoded whole, and as fragments of a frame
// each behind one index, and the walk alone over a track of 100000 samples
// with two edits, over a million empty boxes, over 250000 fragments of a frame
// behind one index (1.75 million boxes) and over 500000 one-item indexes each
// below those before.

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
    case 4:
        return test::fragmentedTone (45, true, 100000, 999);
    case 5:
        return test::toneWithDescendingIndexes (160000, 1);
    case 6:
        return test::toneWithDescendingIndexes (5000, 100);
    case 7:
        return test::fragmentsBelowAnIndex (65535, 100000);
    case 8:
        return test::runsBelowAnIndex (65535, 100000);
    case 9:
        return test::runsBelowAnIndex (2800, 20000, 200);
    case 10:
        return test::runsAfterAnIndexBelowTheirFragment (70000, 70000);
    case 11:
        return test::fragmentHeadersOverTrackDefaults (50000, 50000);
    default:
        return test::toneWithChapters (50000, 2);
    }
}

// Argument: 0 a run of 89 million samples, 1 a constant size for as many, 2
// an edit list of 400000 repeats, 3 40000 freeform items, 4 a record of each
// of 1000 streams in each of 100000 fragments; in the fragment array, 5
// 160000 one-item indexes each below those before, 6 5000 of 100 items, 7
// 100000 fragments below an index of 65535 items, 8 100000 runs of a fragment
// below it, 9 20000 runs of the last of 201 streams below an index of 2800, 10
// 70000 runs of a fragment left behind by an index, each moving its 70000
// samples, 11 50000 fragment headers over 50000 track defaults; 12 a chapter
// track of 50000 samples named twice.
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
BENCHMARK (refuseCraftedMp4)->DenseRange (0, 12)->Unit (benchmark::kMillisecond)->UseRealTime();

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

void decodeFrameFragmentsBehindOneIndex (benchmark::State& state)
{
    const auto block = blockOf (quorelle::test::toneInFrameFragments (quorelle::test::FragmentIndexing::oneIndexAhead));
    for (auto _ : state)
    {
        const auto audio = quorelle::decodeAudio (m4aFile, block, {});
        benchmark::DoNotOptimize (audio.mono.data());
    }
}
BENCHMARK (decodeFrameFragmentsBehindOneIndex)->Unit (benchmark::kMillisecond)->UseRealTime();

Bytes walkedForm (std::int64_t form)
{
    namespace test = quorelle::test;
    switch (form)
    {
    case 0:
        return test::toneWithUniformSamples (100000, { { 0, 1160998 }, { 50000 * 1024, 1160998 } });
    case 1:
    {
        auto bytes = test::toneM4a();
        const auto free = test::mp4Box ("free", {});
        for (int i = 0; i < 1000000; ++i)
            bytes.insert (bytes.end(), free.begin(), free.end());
        return bytes;
    }
    case 2:
        return test::toneInFrameFragments (test::FragmentIndexing::oneIndexAhead, 250000);
    default:
        return test::toneWithDescendingIndexes (500000, 1);
    }
}

// Argument 0: a track of 100000 samples whose two edits are worked out on its
// sample times; 1: the tone followed by a million empty boxes; 2: 250000
// fragments of a frame behind one index; 3: 500000 one-item indexes each below
// those before.
void walkMp4Boxes (benchmark::State& state)
{
    const auto bytes = walkedForm (state.range (0));
    for (auto _ : state)
    {
        juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
        const auto counts = quorelle::countMp4Index (stream, {});
        benchmark::DoNotOptimize (counts.fileEntries);
    }
    state.counters["file_KiB"] = static_cast<double> (bytes.size()) / 1024.0;
}
BENCHMARK (walkMp4Boxes)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
