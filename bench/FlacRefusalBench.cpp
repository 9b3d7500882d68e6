// Refusing FLAC files that would hold JUCE's reader decoding what no limit
// sees, and what the checks cost a file that imports.
//
// Without a length, as streamed encoders leave it: a dense one, frames of 65535
// samples on eight channels in at most 28 bytes each, at 192 kHz, which run
// days past the limits (the argument is the file's size in KiB); damaged ones
// that skim as little: the same frames with every checksum one bit off (the
// decoder decodes and drops each), and with the last 100 good; and small
// frames whose numbers skip 50 blocks each, which the decoder fills with
// silence. With a length of a second: the same frames with every checksum one
// bit off, or with every sample overflowing its 8 bits (51 bytes a frame),
// which the decoder drops as well. And decoding a real render of 30 s without
// its length beside the same file with it, and the scan of the frame headers
// that a file with a length goes through, on renders of a few kinds.

#include "engine/import/AudioDecoding.h"
#include "engine/import/FlacFrameHeaders.h"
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

// Each iteration decodes the file, which must be refused with `message`.
void refuseEachTime (benchmark::State& state, const juce::MemoryBlock& block,
                     const char* message = quorelle::audioLimitsMessage)
{
    for (auto _ : state)
    {
        const auto failure = quorelle::test::failureText ([&] { quorelle::decodeAudio (flacFile, block, {}); });
        if (failure != message)
            state.SkipWithError (failure.c_str());
    }
    state.counters["file_KiB"] = static_cast<double> (block.getSize()) / 1024.0;
}

void refuseDenseFlacWithoutLength (benchmark::State& state)
{
    constexpr std::int64_t bytesPerFrame = 28;
    const auto frames = state.range (0) * 1024 / bytesPerFrame;
    const auto block = blockOf (quorelle::test::denseFlac (192000, frames * quorelle::test::denseFlacFrameSamples));
    refuseEachTime (state, block);
}
BENCHMARK (refuseDenseFlacWithoutLength)->Arg (272)->Arg (3400)->Unit (benchmark::kMillisecond)->UseRealTime();

// Argument 0: the file's size in KiB; argument 1: the good frames at its end.
void refuseFlacWithFailingChecksums (benchmark::State& state)
{
    constexpr std::int64_t bytesPerFrame = 28;
    const auto frames = state.range (0) * 1024 / bytesPerFrame;
    const auto layout = quorelle::test::DenseFlacFrames::failing (frames - state.range (1));
    const auto block =
        blockOf (quorelle::test::denseFlac (192000, frames * quorelle::test::denseFlacFrameSamples, layout));
    refuseEachTime (state, block);
}
BENCHMARK (refuseFlacWithFailingChecksums)
    ->Args ({ 272, 0 })
    ->Args ({ 272, 100 })
    ->Args ({ 2200, 0 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// Argument 0: frame numbers at 192 kHz, frames of 4096 (12000 of them: 256 s
// in the frames, 13056 s decoded); 1: sample numbers at 8 kHz, frames of 256
// (10000: 320 s, 16320 s decoded).
void refuseFlacWithGaps (benchmark::State& state)
{
    const auto bySamples = state.range (0) == 1;
    const auto layout = quorelle::test::DenseFlacFrames::skipping (bySamples ? 256 : 4096, 51, bySamples);
    const auto rate = bySamples ? 8000u : 192000u;
    const auto frames = bySamples ? 10000 : 12000;
    const auto block = blockOf (quorelle::test::denseFlac (rate, frames * layout.blockSize, layout));
    refuseEachTime (state, block);
}
BENCHMARK (refuseFlacWithGaps)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// Argument 0: the file's size in KiB; argument 1: 0 for checksums one bit
// off, 1 for samples that overflow.
void refuseFlacWithLengthWhoseFramesAreDropped (benchmark::State& state)
{
    const auto overflow = state.range (1) == 1;
    const std::int64_t bytesPerFrame = overflow ? 51 : 28;
    const auto frames = state.range (0) * 1024 / bytesPerFrame;
    using Layout = quorelle::test::DenseFlacFrames;
    const auto layout = overflow ? Layout::overflowing (frames) : Layout::failing (frames);
    auto flac = quorelle::test::denseFlac (192000, frames * quorelle::test::denseFlacFrameSamples, layout);
    quorelle::test::claimFlacFrames (flac, 192000);
    refuseEachTime (state, blockOf (flac), quorelle::audioDecodingFailedMessage);
}
BENCHMARK (refuseFlacWithLengthWhoseFramesAreDropped)
    ->Args ({ 272, 0 })
    ->Args ({ 2200, 0 })
    ->Args ({ 272, 1 })
    ->Args ({ 2200, 1 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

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
// Argument: 0 for 30 s of 16 bits at 44.1 kHz on 2 channels, 1 for 30 s of 24
// bits at 96 kHz on 2, 2 for 10 s of 24 bits at 192 kHz on 8.
void scanFrameHeadersOfFlac (benchmark::State& state)
{
    struct Kind
    {
        double seconds, rate;
        int channels, bits;
    };
    const Kind kinds[] = { { 30.0, 44100.0, 2, 16 }, { 30.0, 96000.0, 2, 24 }, { 10.0, 192000.0, 8, 24 } };
    const auto& kind = kinds[state.range (0)];
    auto pcm = quorelle::test::sine (440.0, kind.seconds, kind.rate, 0.25f, kind.channels);
    quorelle::test::addSine (pcm, 97.0, 0.25f);
    const auto flac = quorelle::test::flacBytes (pcm, kind.bits);
    const auto block = blockOf (flac);
    for (auto _ : state)
        benchmark::DoNotOptimize (quorelle::flacHeaderSampleValuesUpTo (block, std::int64_t { 1 } << 60, {}));
    state.counters["file_KiB"] = static_cast<double> (block.getSize()) / 1024.0;
}
BENCHMARK (scanFrameHeadersOfFlac)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
