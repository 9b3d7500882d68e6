// FLAC files whose stream info gives no length, as streamed encoders leave it.
// Refusing a dense one: frames of 65535 samples on eight channels in at most 28
// bytes each, at 192 kHz, which run days past the limits (the argument is the
// file's size in KiB). And decoding a real render of 30 s without its length
// beside the same file with it: what counting such a file costs one that
// imports.

#include "engine/import/AudioDecoding.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <benchmark/benchmark.h>

namespace
{
using quorelle::test::Bytes;

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

const juce::File flacFile ("/nowhere/a.flac");

void refuseDenseFlacWithoutLength (benchmark::State& state)
{
    constexpr std::int64_t bytesPerFrame = 28;
    const auto frames = state.range (0) * 1024 / bytesPerFrame;
    const auto block = blockOf (quorelle::test::denseFlac (192000, frames * quorelle::test::denseFlacFrameSamples));
    for (auto _ : state)
    {
        const auto failure = quorelle::test::failureText ([&] { quorelle::decodeAudio (flacFile, block, {}); });
        if (failure != quorelle::audioLimitsMessage)
            state.SkipWithError (failure.c_str());
    }
    state.counters["file_KiB"] = static_cast<double> (block.getSize()) / 1024.0;
}
BENCHMARK (refuseDenseFlacWithoutLength)->Arg (272)->Arg (3400)->Unit (benchmark::kMillisecond)->UseRealTime();

// Argument 0: the file as written; 1: without its length.
void decodeThirtySecondFlac (benchmark::State& state)
{
    static const auto flac = []
    {
        auto pcm = quorelle::test::sine (440.0, 30.0, 44100.0, 0.25f, 2);
        quorelle::test::addSine (pcm, 97.0, 0.25f);
        return quorelle::test::flacBytes (pcm, 16);
    }();
    auto bytes = flac;
    if (state.range (0) == 1)
        quorelle::test::claimFlacFrames (bytes, 0);
    const auto block = blockOf (bytes);
    for (auto _ : state)
    {
        const auto audio = quorelle::decodeAudio (flacFile, block, {});
        benchmark::DoNotOptimize (audio.mono.data());
    }
}
BENCHMARK (decodeThirtySecondFlac)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
