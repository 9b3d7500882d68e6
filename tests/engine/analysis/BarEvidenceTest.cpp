#include "engine/timeline/TempoMeter.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::audioSource;
using test::evenNotes;
using test::framesOver;
using test::midiSource;
using test::note;

// One whole-bar note per bar: C, or a cluster of nine other pitch classes where
// `cluster` says so (a change far above the phrase threshold).
Source barsOfHarmony (const std::vector<bool>& cluster, std::int64_t barLength = 3840,
                      const std::vector<MetaEvent>& conductor = {})
{
    std::vector<Note> notes;
    for (std::size_t bar = 0; bar < cluster.size(); ++bar)
    {
        const auto start = static_cast<std::int64_t> (bar) * barLength;
        if (cluster[bar])
            for (int pitch = 62; pitch < 71; ++pitch)
                notes.push_back (note (start, start + barLength, pitch, 100));
        else
            notes.push_back (note (start, start + barLength, 60, 100));
    }
    return midiSource (notes, conductor);
}

TEST (Phrases, ConstantMaterialStartsAPhraseEveryFourBars)
{
    const auto dna = analyseTrackDna ({ midiSource (evenNotes (64, 960, 480, 60)) }, 0.0, -1);
    ASSERT_EQ (dna.bars.size(), 16u);
    EXPECT_EQ (dna.phraseStarts, (std::vector<std::int64_t> { 0, 15360, 30720, 46080, 61440 - 480 }));
    for (const auto& bar : dna.bars)
    {
        EXPECT_EQ (bar.salience, 0.0f);
        EXPECT_EQ (bar.energy, 1.0f);
        EXPECT_FLOAT_EQ (bar.weight, 0.35f);
    }
}

TEST (Phrases, ChangeStartsAPhraseButNeverInTheSecondBar)
{
    const auto dna =
        analyseTrackDna ({ barsOfHarmony ({ false, true, false, false, false, false, false, false, false }) }, 0.0, -1);
    EXPECT_GT (dna.bars[1].salience, 0.3f);
    EXPECT_GT (dna.bars[2].salience, 0.3f);
    EXPECT_EQ (dna.phraseStarts, (std::vector<std::int64_t> { 0, 7680, 15360, 30720, 34560 }));
}

TEST (Phrases, KeepHalfABarOfFourFourApart)
{
    // 3/8 bars of 1440 ticks, every one changing: only every other bar can start a phrase.
    std::vector<bool> alternating;
    for (int bar = 0; bar < 8; ++bar)
        alternating.push_back (bar % 2 == 1);
    const auto dna = analyseTrackDna ({ barsOfHarmony (alternating, 1440, { makeMeterEvent (0, 3, 3) }) }, 0.0, -1);
    ASSERT_EQ (dna.bars.size(), 8u);
    EXPECT_EQ (dna.phraseStarts, (std::vector<std::int64_t> { 0, 2880, 5760, 8640, 11520 }));
}

TEST (BarEvidence, NotesFillGridsRegistersAndHarmony)
{
    const auto source = midiSource ({
        note (0, 3840, 60, 127),                     // bar 0, cell 0
        note (3840 + 480, 3840 + 1440, 40, 127),     // bar 1, cell 12: low, so percussive too
        note (3840 + 960, 3840 + 1200, 67, 127, 10), // drum: percussive, no harmony
        note (3000, 5000, 64, 127),                  // sounds in both bars
    });
    const auto dna = analyseTrackDna ({ source }, 0.0, -1);
    ASSERT_EQ (dna.bars.size(), 2u);
    const auto& first = dna.bars[0];
    const auto& second = dna.bars[1];

    EXPECT_EQ (first.onsetGrid[0], 1.0f);
    EXPECT_EQ (first.onsetGrid[75], 1.0f); // 3000 x 96 / 3840
    EXPECT_EQ (first.percussiveGrid[0], 0.0f);
    EXPECT_EQ (second.onsetGrid[12], 1.0f);
    EXPECT_EQ (second.percussiveGrid[12], 1.0f);
    EXPECT_EQ (second.percussiveGrid[24], 1.0f);

    // Beats per register band, counted in the bar where the note starts.
    EXPECT_FLOAT_EQ (first.registerBands[5], 4.0f + 2000.0f / 960.0f);
    EXPECT_FLOAT_EQ (second.registerBands[2], 1.0f);
    EXPECT_FLOAT_EQ (second.registerBands[6], 0.25f);

    // Bar 0 holds C for 3840 ticks and E for 840; bar 1 holds E for 1160 and the low E for 960.
    EXPECT_EQ (dna.harmony[0].root, 0);
    EXPECT_FLOAT_EQ (dna.harmony[0].chroma[4], 840.0f / 3840.0f);
    EXPECT_FLOAT_EQ (dna.harmony[0].strength, 3840.0f / 4680.0f);
    EXPECT_EQ (dna.harmony[1].root, 4);
    EXPECT_EQ (dna.harmony[1].chroma[4], 1.0f);
    EXPECT_EQ (dna.harmony[1].chroma[7], 0.0f);
    EXPECT_FLOAT_EQ (dna.harmony[1].strength, 0.85f);
    EXPECT_DOUBLE_EQ (dna.harmonyStrength,
                      (static_cast<double> (dna.harmony[0].strength) + static_cast<double> (0.85f)) / 2.0);

    // Energy: velocity-weighted beats, the louder bar 1.
    EXPECT_EQ (first.energy, 1.0f);
    EXPECT_FLOAT_EQ (second.energy, (960.0f + 240.0f) / (3840.0f + 2000.0f));
    EXPECT_FLOAT_EQ (second.weight, 1.0f - 0.65f * second.energy);
}

TEST (BarEvidence, FramesLandWhereTheirWindowsOnsetPeaks)
{
    // A frame of a file of at most 90 s (hop 512) is placed 2816 samples after
    // its start: half the window to its centre, then a quarter window less
    // half a hop to the attack its onset peaks for (127.7 ms).
    auto frames = framesOver (2.0, 5512); // frames at 0, 0.25, 0.5 ... s
    frames[1].onset = 0.5f;               // 0.3777 s = tick 725, cell 18
    frames[2].onset = 1.0f;               // 0.6277 s = tick 1205, cell 30
    frames[2].lowOnset = 0.4f;
    frames[2].chroma[9] = 2.0f;
    frames[2].bassChroma[2] = 1.0f;
    frames[3].rms = 0.3f;
    frames[3].registerBands[4] = 0.7f;
    auto audio = audioSource (frames, 2.0);
    audio.offset = 3840;
    auto late = audioSource ({ test::framesOver (1.0).front(), test::framesOver (1.0).front() }, 1.0);
    late.features[0].time = 0.95; // its evidence would pass the end at 1.0 s: lands there, tick 1920
    late.features[0].onset = 0.25f;
    late.features[1].time = 30.0; // starts past its end: lands in the last tick of the set
    late.features[1].onset = 1.0f;

    const auto dna = analyseTrackDna ({ audio, late }, 0.0, -1);
    ASSERT_EQ (dna.bars.size(), 2u);
    const auto& bar = dna.bars[1];
    EXPECT_EQ (bar.onsetGrid[18], 0.5f);
    EXPECT_EQ (bar.onsetGrid[30], 1.0f);
    EXPECT_EQ (bar.onsetGrid[12] + bar.onsetGrid[24], 0.0f); // where the frames start
    EXPECT_EQ (bar.percussiveGrid[30], 1.0f);
    EXPECT_EQ (bar.registerBands[4], 0.7f);
    EXPECT_EQ (dna.harmony[1].root, 9);
    EXPECT_EQ (dna.harmony[1].chroma[2], 0.5f);
    EXPECT_FLOAT_EQ (dna.harmony[1].strength, 0.55f); // 2/3 of the chroma, capped for audio
    EXPECT_EQ (bar.energy, 1.0f);
    EXPECT_EQ (dna.bars[0].onsetGrid[48], 1.0f); // the only onset of bar 0, normalised
    EXPECT_EQ (dna.bars[0].onsetGrid[95], 0.0f);
    // The frame stored past its end sits in the last tick of the set, inside the audio's second bar.
    EXPECT_EQ (dna.bars[1].onsetGrid[95], 1.0f);
}

} // namespace
} // namespace quorelle
