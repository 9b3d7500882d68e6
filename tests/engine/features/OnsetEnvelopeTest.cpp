// The tempo reads its pulse at the short hop whatever the frames' hop. For a
// file of 90 s or less the frames already lie at that hop: the pulse computed
// frame by frame from the stream must be the frames' own pulse to the last
// bit, whichever order its chunks run in.

#include "engine/features/OnsetEnvelope.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/SourceImport.h"
#include "engine/support/SourceFile.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
void lastToFirst (int chunks, const ChunkWork& work)
{
    for (int chunk = chunks - 1; chunk >= 0; --chunk)
        work (chunk);
}

TEST (OnsetEnvelope, TheShortHopPulseOfAShortFileIsItsFramesPulse)
{
    struct Case
    {
        const char* name;
        test::Pcm pcm;
    };
    auto chords = test::clickTrack (97.3, 13.0, 44100.0, 2);
    test::addSine (chords, 98.0, 0.12f);
    test::addSine (chords, 293.66, 0.07f);
    const std::vector<Case> cases {
        { "13 s of clicks over a chord: five chunks, the last one short", chords },
        { "a tenth of a second: fewer frames than the medians reach", test::clickTrack (120.0, 0.1, 48000.0) },
    };
    const test::ScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.write ("take.wav", test::wavBytes (c.pcm, 24));
        const auto source = importSource (file, 120.0, {});
        const auto audio = decodeAudio (file, readSourceFile (file), {});
        const auto framesPulse = tempoPulseOfFrames (source.features);
        EXPECT_EQ (shortHopTempoPulse (audio.mono, {}), framesPulse);
        EXPECT_EQ (shortHopTempoPulse (audio.mono, {}, lastToFirst), framesPulse);
    }
}

// Past 90 s the frames lie at a longer hop, and every one of them starts where
// a frame of the short-hop pulse starts: computed in one pass, the frames must
// be computeSpectra's and the pulse shortHopTempoPulse's to the last bit,
// whichever order the chunks run in. The duration alone sets the hop, so a
// minute of stream stands for the longer files: long chunks and short ones,
// and a stream that ends inside a frame of either hop; and a stream of one frame.
TEST (OnsetEnvelope, OnePassGivesTheFramesOfEveryHopAndTheShortHopPulse)
{
    auto take = test::clickTrack (131.0, 60.03, 22050.0);
    test::addSine (take, 98.0, 0.12f);
    test::addSine (take, 1318.5, 0.05f);
    const auto& minute = take.channels.front();
    const std::vector<float> oneFrame (300, 0.25f);
    for (const auto* mono : { &minute, &oneFrame })
        for (const auto durationSeconds : { 90.0, 100.0, 200.0 })
        {
            SCOPED_TRACE (std::to_string (mono->size()) + " samples as " + std::to_string (durationSeconds) + " s");
            const auto frames = computeSpectra (*mono, durationSeconds, {});
            const auto pulse = frames.hop == shortHopSamples ? std::vector<double> {} : shortHopTempoPulse (*mono, {});
            for (const auto& parallel : { ParallelFor {}, ParallelFor (lastToFirst) })
            {
                const auto both = spectraAndShortHopPulse (*mono, durationSeconds, {}, parallel);
                EXPECT_EQ (both.frames.hop, frames.hop);
                EXPECT_EQ (both.frames.frameCount, frames.frameCount);
                EXPECT_TRUE (both.frames.spectrum == frames.spectrum);
                EXPECT_EQ (both.frames.rms, frames.rms);
                EXPECT_EQ (both.frames.centroid, frames.centroid);
                EXPECT_EQ (both.frames.flatness, frames.flatness);
                EXPECT_EQ (both.frames.highFlux, frames.highFlux);
                EXPECT_EQ (both.shortHopPulse, pulse);
            }
        }
}

TEST (OnsetEnvelope, TheShortHopPulseStopsWhenCancelled)
{
    const auto mono = test::clickTrack (120.0, 4.0, 22050.0).channels.front();
    int polls = 0;
    EXPECT_THROW (shortHopTempoPulse (mono, [&] { return ++polls == 3; }), std::runtime_error);
    EXPECT_EQ (polls, 3);
}

} // namespace
} // namespace quorelle
