// The analysis runs its frames in chunks through whatever ParallelFor the
// caller hands in. Whatever order the chunks run in, the source must come out
// the same to the last bit: a chunk that leaned on another chunk's state (the
// previous frame's magnitudes, a running sum) would show here as a changed field.

#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"
#include "support/SourceBits.h"

#include <gtest/gtest.h>

#include <random>

namespace quorelle
{
namespace
{
void lastToFirst (int chunks, const ChunkWork& work)
{
    for (int chunk = chunks - 1; chunk >= 0; --chunk)
        work (chunk);
}

void evenThenOdd (int chunks, const ChunkWork& work)
{
    for (int start : { 0, 1 })
        for (int chunk = start; chunk < chunks; chunk += 2)
            work (chunk);
}

// Clicks, a bass line and a chord over quiet noise: every feature has something to measure.
test::Pcm piece (double seconds, double rate, int channels, double bpm)
{
    auto pcm = test::clickTrack (bpm, seconds, rate, channels);
    test::addSine (pcm, 98.0, 0.12f);
    test::addSine (pcm, 293.66, 0.07f);
    test::addSine (pcm, 369.99, 0.07f);
    std::mt19937_64 random (7);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
    for (auto& channel : pcm.channels)
        for (auto& sample : channel)
            sample += noise (random);
    return pcm;
}

TEST (AnalysisChunks, TheSourceIsTheSameWhateverOrderTheChunksRunIn)
{
    struct Case
    {
        const char* name;
        test::Pcm pcm;
        double hostBpm;
    };
    const std::vector<Case> cases {
        { "six seconds of stereo, nine chunks, the last one short", piece (6.0, 44100.0, 2, 120.0), 0.0 },
        { "four seconds of mono at 97.3 BPM, six chunks", piece (4.0, 48000.0, 1, 97.3), 0.0 },
        { "a tenth of a second, fewer frames than one chunk", piece (0.1, 48000.0, 1, 120.0), 120.0 },
    };
    const test::ScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.write ("piece.wav", test::wavBytes (c.pcm, 24));
        const auto inOrder = importSource (file, c.hostBpm, {});
        ASSERT_FALSE (inOrder.features.empty());
        for (const ParallelFor& parallel : { ParallelFor (lastToFirst), ParallelFor (evenThenOdd) })
            test::expectSameSourceBits (inOrder, importSource (file, c.hostBpm, {}, parallel));
    }
}

} // namespace
} // namespace quorelle
