/*
 * Checks which mood tags analyseTrackDna gives and which closing notes end its warning list. MIDI
 * and audio sources come from the shared fixtures, are analysed, and the tags, scores, origins and
 * warning order of the returned TrackDna are compared. addMoodTag is also called directly to pin
 * its lower threshold and its cap.
 */
#include "engine/analysis/Moods.h"
#include "engine/analysis/TrackDnaAnalysis.h"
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

// The closing notes are compared verbatim and in their order.
constexpr const char* moodNote = "Mood tags are evidence-based creative estimates, not objective emotional labels.";
constexpr const char* audioNote =
    "Audio analysis uses HPSS chroma & onset fields; individual notes are not transcribed.";
constexpr const char* stemNote = "Check stem offsets in Sources. Sources are aligned without time-stretching.";

juce::StringArray lastWarnings (const TrackDna& dna, int count)
{
    // Collects the last count warnings, or all of them when there are fewer; the max with 0 keeps
    // the start index from going negative.
    juce::StringArray last;
    for (int i = std::max (dna.warnings.size() - count, 0); i < dna.warnings.size(); ++i)
        last.add (dna.warnings[i]);
    return last;
}

Source pitchedMidi()
{
    return midiSource ({ note (0, 960, 60), note (960, 1920, 64), note (1920, 2880, 67) });
}

Source steadyAudio()
{
    return audioSource (framesOver (1.0), 1.0);
}

TEST (ClosingNotes, EndTheWarningsInOrder)
{
    const auto midi = analyseTrackDna ({ pitchedMidi() }, 0.0, 0);
    // With the tonic override 0 no centre warning comes first, so MIDI alone ends with the mood
    // note only.
    EXPECT_EQ (midi.warnings, juce::StringArray (moodNote));

    // Two audio sources add the audio note and then the stem-offset note.
    const auto audio = analyseTrackDna ({ steadyAudio(), steadyAudio() }, 0.0, 0);
    EXPECT_EQ (audio.warnings, juce::StringArray (moodNote, audioNote, stemNote));

    // Audio mixed with MIDI keeps the stem note but not the audio note.
    const auto mixed = analyseTrackDna ({ steadyAudio(), pitchedMidi() }, 0.0, 0);
    EXPECT_EQ (mixed.warnings, juce::StringArray (moodNote, stemNote));

    // The centre warning comes before them.
    const auto unpitched = analyseTrackDna ({ steadyAudio() }, 0.0, -1);
    // A single audio source has no stem note, and its no-centre warning sits just before the mood
    // and audio notes.
    EXPECT_EQ (lastWarnings (unpitched, 3),
               juce::StringArray ("No reliable pitch centre. Choose a key in Advanced.", moodNote, audioNote));
}

TEST (Moods, AudioFramesGiveDepthAndEnergy)
{
    auto frames = framesOver (1.0);
    for (auto& frame : frames)
    {
        frame.rms = 0.3f;
        frame.centroid = 0.05f;
        frame.flatness = 0.1f;
    }
    const auto dna = analyseTrackDna ({ audioSource (frames, 1.0) }, 0.0, -1);
    juce::StringArray tags;
    for (const auto& mood : dna.moods)
        tags.add (mood.tag);
    EXPECT_EQ (tags, juce::StringArray ("Spacious", "Deep", "Energetic"));

    EXPECT_EQ (dna.moods[1].origin, "HPSS brightness/tonal evidence (heuristic)");
    // Depth score traced: (1 - 0.3) × (1 - 0.15) × 0.68 = 0.7 × 0.85 × 0.68 ≈ 0.405.
    EXPECT_FLOAT_EQ (dna.moods[1].score, static_cast<float> ((1.0 - 3.0 * 0.1f) * (1.0 - 3.0 * 0.05f) * 0.68));
    EXPECT_EQ (dna.moods[2].origin, "audio RMS evidence (heuristic)");
    EXPECT_FLOAT_EQ (dna.moods[2].score, 0.72f);
    // The mood confidence equals the Energetic score, 0.72, read from the float as a double.
    EXPECT_EQ (dna.moodConfidence, static_cast<double> (0.72f));
}

TEST (Moods, MidiAloneHasNoAudioMoods)
{
    // Long notes: spacious from their length.
    const auto dna = analyseTrackDna ({ midiSource ({ note (0, 1920, 60), note (1920, 3840, 62) }) }, 0.0, -1);
    // Two notes of 1920 ticks, two beats each, give just two tags and none from audio evidence.
    ASSERT_EQ (dna.moods.size(), 2u);
    EXPECT_EQ (dna.moods[0].tag, "Hypnotic");
    EXPECT_EQ (dna.moods[1].tag, "Spacious");
    EXPECT_EQ (dna.moods[1].origin, "duration/density evidence");
    EXPECT_FLOAT_EQ (dna.moods[1].score, 0.5f);
}

TEST (Moods, SpaciousFromDensityWhenNotesAreShort)
{
    // Eight onsets per beat: 1 / (8 + 3) is too little to be tagged.
    const auto busy = analyseTrackDna ({ midiSource (test::evenNotes (64, 120, 60, 60)) }, 0.0, -1);
    ASSERT_EQ (busy.moods.size(), 1u);
    EXPECT_EQ (busy.moods[0].tag, "Hypnotic");
    EXPECT_EQ (busy.moods[0].score, 0.78f);
    EXPECT_LT (1.0 / (busy.density + 3.0), 0.1);
    // Two onsets over 4320 ticks (4.5 beats) give density ≈ 0.444 and a Spacious score of 1 /
    // 3.444 ≈ 0.29, above the 0.2 threshold.
    const auto sparse = analyseTrackDna ({ midiSource ({ note (0, 480, 60), note (3840, 4320, 60) }) }, 0.0, -1);
    ASSERT_FALSE (sparse.moods.empty());
    EXPECT_EQ (sparse.moods.back().tag, "Spacious");
    EXPECT_FLOAT_EQ (sparse.moods.back().score, static_cast<float> (1.0 / (sparse.density + 3.0)));
}

struct TagCase
{
    double score;
    bool added;
    float stored;
};

class MoodTagScore : public ::testing::TestWithParam<TagCase>
{
};

TEST_P (MoodTagScore, AboveTwoTenthsCappedAt078)
{
    const auto& c = GetParam();
    TrackDna dna;
    addMoodTag (dna, "Deep", "evidence", c.score);
    // A score of 0.2 or less adds nothing; higher scores are stored, capped at 0.78, so 0.95
    // becomes 0.78.
    ASSERT_EQ (dna.moods.size(), c.added ? 1u : 0u);
    if (c.added)
    {
        EXPECT_EQ (dna.moods[0].score, c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, MoodTagScore,
                          ::testing::Values (TagCase { 0.2, false, 0.0f }, TagCase { 0.2001, true, 0.2001f },
                                             TagCase { 0.78, true, 0.78f }, TagCase { 0.95, true, 0.78f }));

} // namespace
} // namespace quorelle
