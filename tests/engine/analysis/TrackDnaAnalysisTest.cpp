/*
 * Checks the track analysis from end to end, using synthetic inputs. The first test mixes eight
 * audio stems, each holding a C major chord with a regular onset pulse, with eight MIDI parts,
 * each playing a C scale over a held low C. The stems and parts start at staggered offsets, and
 * the test checks the combined length, key, tempo, bar grid, harmony, phrase bounds and closing
 * warnings. The second test pins every output field for one fixed loop fixture, so a change to any
 * part of the analysis shows up as a failing value.
 */
#include "engine/Engine.h"
#include "engine/analysis/Moods.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::audioSource;
using test::framesOver;
using test::midiSource;
using test::note;

// A C major chord over C in every frame, with some pulse.
Source chordAudio (int index, std::int64_t offset)
{
    // Every frame gets the same chord, level and register band, so the onset flag is the only
    // thing that varies across the span.
    auto frames = framesOver (8.0);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        auto& frame = frames[i];
        test::soundPitchClasses (frame, { 0, 4, 7 }, 0, 0.8f);
        frame.rms = 0.2f;
        // Sets an onset once every 43 frames and leaves every other frame at zero, which gives the
        // source its periodic pulse.
        frame.onset = i % 43 == 0 ? 1.0f : 0.0f;
        frame.registerBands[5] = 1.0f;
    }
    // Putting the index in the file name gives each stem a distinct name.
    auto source = audioSource (std::move (frames), 8.0, {}, "stem" + juce::String (index) + ".wav");
    source.offset = offset;
    return source;
}

// Eight scale notes step up from pitch 60 to 72, one every 480 ticks, and each sounds for 400 of
// its 480 ticks, so the run spans 3840 ticks. A note at pitch 36 on channel 4 holds under the
// whole run.
Source scaleMidi (int index, std::int64_t offset)
{
    std::vector<Note> notes;
    const int scale[] = { 60, 62, 64, 65, 67, 69, 71, 72 };
    for (int i = 0; i < 8; ++i)
        notes.push_back (note (i * 480, i * 480 + 400, scale[i], 90, 1 + index % 3));
    notes.push_back (note (0, 3840, 36, 90, 4));
    auto source = midiSource (notes, {}, 0.0, "part" + juce::String (index) + ".mid");
    source.offset = offset;
    return source;
}

TEST (TrackDnaAnalysis, SixteenMixedSourcesGiveOneCompleteAnalysis)
{
    std::vector<Source> sources;
    for (int i = 0; i < 8; ++i)
    {
        // Audio stems start at multiples of 3840 ticks, and MIDI parts start at multiples of 1920.
        sources.push_back (chordAudio (i, i * 3840));
        sources.push_back (scaleMidi (i, i * 1920));
    }
    const auto dna = analyse (sources, 0.0, -1);

    // The last audio stem starts at 7 × 3840 = 26880, and adding 15360 gives 42240. The last MIDI
    // part ends earlier, at 7 × 1920 + 3840 = 17280, so the latest audio stem sets the length.
    EXPECT_EQ (dna.length, 7 * 3840 + 15360);
    EXPECT_FALSE (dna.audioOnly);
    EXPECT_FALSE (dna.tempoConflict);
    EXPECT_EQ (dna.bpm, 120.0);
    EXPECT_EQ (dna.tonic, 0);
    EXPECT_EQ (dna.mode, 1);
    // Each of the eleven bars must also carry exactly one harmony entry.
    EXPECT_EQ (dna.bars.size(), 11u);
    EXPECT_EQ (dna.harmony.size(), dna.bars.size());
    EXPECT_EQ (dna.phraseStarts.front(), 0);
    // The final phrase start sits at the track length, so the phrase starts bound every phrase on
    // both sides.
    EXPECT_EQ (dna.phraseStarts.back(), dna.length);
    for (const auto& harmony : dna.harmony)
        EXPECT_EQ (harmony.root, 0);
    // The mood note and the stem offset note must be the last two warnings, in this order.
    EXPECT_EQ (dna.warnings[dna.warnings.size() - 2], juce::String (moodEstimateNote));
    EXPECT_EQ (dna.warnings[dna.warnings.size() - 1], juce::String (stemOffsetNote));
    // Both entry points must give the same hash for the same sources.
    EXPECT_EQ (dna.hash, analyseTrackDna (sources, 0.0, -1).hash);
}

TEST (TrackDnaAnalysis, PinnedResultOfALoop)
{
    // Determinism pin. Changes legitimately when the loop fixture, the MIDI
    // reader's note order or any analysis constant or formula changes.
    const auto dna = analyseTrackDna ({ test::sixteenBarLoop() }, 0.0, -1);
    EXPECT_EQ (dna.hash, "f89a4187a2dc3ca358164f9f1f60c4ea1da4354edd1192b4878a8d823b469e8e");
    EXPECT_EQ (dna.length, 61440);
    EXPECT_EQ (dna.tonic, 0);
    EXPECT_DOUBLE_EQ (dna.tonicConfidence, 0.41883272024044099);
    EXPECT_EQ (dna.mode, 1);
    EXPECT_DOUBLE_EQ (dna.modeConfidence, 0.48908612501242776);
    EXPECT_EQ (dna.loopTicks, 480);
    EXPECT_EQ (dna.grooveConfidence, 1.0);
    EXPECT_DOUBLE_EQ (dna.swing, 0.53554499889225715);
    EXPECT_EQ (dna.density, 9.25);
    EXPECT_DOUBLE_EQ (dna.meanDuration, 1.0196078431372551);
    EXPECT_DOUBLE_EQ (dna.harmonyStrength, 0.47014931589365005);
    EXPECT_EQ (dna.architecture, 2);
    EXPECT_EQ (dna.freeRegisters, (std::array<int, 3> { 45, 48, 72 }));
    // There are eight cycle roots, and each is 9.
    EXPECT_EQ (dna.cycleRoots, std::vector<int> (8, 9));
    // Phrases start every 15360 ticks, and the last start equals the 61440-tick length, the same
    // rule the first test checks.
    EXPECT_EQ (dna.phraseStarts, (std::vector<std::int64_t> { 0, 15360, 30720, 46080, 61440 }));
    ASSERT_EQ (dna.moods.size(), 2u);
    EXPECT_EQ (dna.moods[0].tag, "Hypnotic");
    EXPECT_EQ (dna.moods[1].tag, "Spacious");
    EXPECT_EQ (dna.warnings,
               juce::StringArray ("Ambiguous centre: open intervals until corrected. Scale is unconfirmed.",
                                  moodEstimateNote));
}

} // namespace
} // namespace quorelle
