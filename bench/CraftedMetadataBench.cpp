// Decoding crafted files whose cost once grew with their metadata or with
// frames that hold no samples: raw AAC and an M4A of 10 MB of such frames, a
// WMA of 30,000 descriptors, raw AAC behind a tag of 40,000 user texts, a WAV
// with a list of a million labels and an AIFF of 200 marker chunks of 2,000
// markers (the argument picks the file). Beside them the committed real files
// as they are and with the tags real files carry: what the counting before
// FFmpeg and the hiding of metadata chunks cost a file that imports. And the
// largest stretch between two polls of the cancellation test while the
// frames without samples are read, to set beside the four-minute WAV's.

#include "PollGaps.h"
#include "engine/import/AudioDecoding.h"
#include "support/AudioFixtures.h"
#include "support/EmptyAacFrames.h"
#include "support/FailureText.h"
#include "support/MetadataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
namespace test = quorelle::test;
using test::Bytes;

constexpr std::size_t craftedBytes = 10'000'000;

struct NamedFile
{
    const char* fileName;
    Bytes bytes;
};

Bytes committed (const char* name)
{
    return test::readBytes (test::committedAudioFixture (name));
}

const test::Pcm& second()
{
    static const auto pcm = test::sine (440.0, 1.0, 44100.0, 0.25f);
    return pcm;
}

const std::vector<NamedFile>& craftedFiles()
{
    static const std::vector<NamedFile> files {
        { "a.aac", test::adtsWithEmptyFramesAfter (committed ("tone.aac"), craftedBytes) },
        { "a.m4a", test::m4aWithOneByteFrames (static_cast<std::uint32_t> (craftedBytes)) },
        { "a.wma", test::wmaWithDescriptors (committed ("tone.wma"), test::distinctAsfDescriptors (30000)) },
        { "a.aac", test::joined ({ test::id3v2Tag (test::userTextFrames (40000)), committed ("tone.aac") }) },
        { "a.wav", test::wavWithChunk (test::wavBytes (second()), "LIST", test::labelList (1000000)) },
        { "a.aiff", test::aiffWithChunks (test::aiffBytes (second()), "MARK", test::markerList (2000), 200) },
    };
    return files;
}

const std::vector<NamedFile>& realFiles()
{
    static const std::vector<NamedFile> files {
        { "a.aac", committed ("tone.aac") },
        { "a.m4a", committed ("tone.m4a") },
        { "a.wma", committed ("tone.wma") },
        { "a.aac", test::joined ({ test::id3v2Tag (test::ordinaryId3v2Frames(), 2048), committed ("tone.aac"),
                                   test::apeTag (12) }) },
        { "a.wma", test::wmaWithDescriptors (committed ("tone.wma"), test::ordinaryAsfDescriptors()) },
        { "a.wav", test::wavWithChunk (test::wavBytes (second()), "LIST", test::labelList (12)) },
        { "a.aiff", test::aiffWithChunks (test::aiffBytes (second()), "MARK", test::markerList (12), 1) },
    };
    return files;
}

// Decodes the file each iteration; reports its size and the seconds of audio
// it gave (0 when refused).
void decodeEach (benchmark::State& state, const NamedFile& named)
{
    const juce::MemoryBlock block (named.bytes.data(), named.bytes.size());
    const auto file = juce::File ("/nowhere/").getChildFile (named.fileName);
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds = 0.0;
        const auto failure = test::failureText (
            [&]
            {
                const auto audio = quorelle::decodeAudio (file, block, {});
                seconds = audio.durationSeconds;
                benchmark::DoNotOptimize (audio.mono.data());
            });
        if (! failure.empty() && failure != quorelle::unsupportedAudioMessage)
            state.SkipWithError (failure.c_str());
    }
    state.counters["file_MB"] = static_cast<double> (block.getSize()) / 1e6;
    state.counters["audio_s"] = seconds;
}

void decodeCraftedFile (benchmark::State& state)
{
    decodeEach (state, craftedFiles().at (static_cast<std::size_t> (state.range (0))));
}
BENCHMARK (decodeCraftedFile)->DenseRange (0, 5)->Unit (benchmark::kMillisecond)->UseRealTime();

void decodeRealFile (benchmark::State& state)
{
    decodeEach (state, realFiles().at (static_cast<std::size_t> (state.range (0))));
}
BENCHMARK (decodeRealFile)->DenseRange (0, 6)->Unit (benchmark::kMillisecond)->UseRealTime();

// Argument 0: the raw AAC of frames without samples; 1: the M4A. The stretch
// from the start to the first poll counts as a gap (for the M4A that is
// FFmpeg reading its index of ten million frames, where nothing is polled).
void largestGapBetweenPollsOverFramesWithoutSamples (benchmark::State& state)
{
    const auto& named = craftedFiles().at (static_cast<std::size_t> (state.range (0)));
    const juce::MemoryBlock block (named.bytes.data(), named.bytes.size());
    const auto file = juce::File ("/nowhere/").getChildFile (named.fileName);
    double largestWall = 0.0, largestCpu = 0.0;
    std::size_t polls = 0;
    std::vector<quorelle::bench::PollTime> times;
    times.reserve (1 << 16);
    for (auto _ : state)
    {
        times.clear();
        times.push_back (quorelle::bench::pollTimeNow());
        test::failureText (
            [&]
            {
                quorelle::decodeAudio (file, block,
                                       [&times]
                                       {
                                           times.push_back (quorelle::bench::pollTimeNow());
                                           return false;
                                       });
            });
        times.push_back (quorelle::bench::pollTimeNow());
        quorelle::bench::widenLargestGaps (times, largestWall, largestCpu);
        polls = times.size() - 2;
    }
    state.counters["largest_gap_ms"] = largestWall;
    state.counters["largest_cpu_gap_ms"] = largestCpu;
    state.counters["polls"] = static_cast<double> (polls);
}
BENCHMARK (largestGapBetweenPollsOverFramesWithoutSamples)
    ->DenseRange (0, 1)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (5);
} // namespace
