#include "engine/analysis/Architecture.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

namespace quorelle
{
namespace
{
using test::audioSource;
using test::evenNotes;
using test::framesOver;
using test::midiSource;
using test::note;

// A line of notes every 480 ticks with these pitches.
std::vector<Note> lineOf (const std::vector<int>& pitches, int channel = 1)
{
    std::vector<Note> notes;
    for (std::size_t i = 0; i < pitches.size(); ++i)
        notes.push_back (note (static_cast<std::int64_t> (i) * 480, static_cast<std::int64_t> (i) * 480 + 240,
                               pitches[i], 100, channel));
    return notes;
}

const MoodTag* moodNamed (const TrackDna& dna, const char* tag)
{
    for (const auto& mood : dna.moods)
        if (mood.tag == tag)
            return &mood;
    return nullptr;
}

TEST (Cycle, NoteEvery480TicksLoopsAt480)
{
    const auto dna = analyseTrackDna ({ midiSource (evenNotes (32, 480, 240, 60)) }, 0.0, -1);
    EXPECT_EQ (dna.loopTicks, 480);
    EXPECT_EQ (dna.grooveConfidence, 1.0);
    const auto* hypnotic = moodNamed (dna, "Hypnotic");
    ASSERT_NE (hypnotic, nullptr);
    EXPECT_EQ (hypnotic->origin, "repeated onset/interval evidence");
    EXPECT_EQ (hypnotic->score, 0.78f);
    EXPECT_EQ (dna.moodConfidence, static_cast<double> (0.78f));
}

TEST (Cycle, ShortLineRepeatsCyclically)
{
    const auto dna = analyseTrackDna ({ midiSource (lineOf ({ 60, 64, 67 })) }, 0.0, -1);
    EXPECT_EQ (dna.cycleRoots, (std::vector<int> { 0, 4, 7, 0, 4, 7, 0, 4 }));
    EXPECT_EQ (dna.cycleSteps, (std::array<std::int64_t, 8> { 0, 480, 960, 1440, 1920, 2400, 2880, 3360 }));
}

TEST (Cycle, MostFrequentFigureStartsTheCycle)
{
    // The figure 60 62 64 65 comes three times, first at index 1.
    const auto dna = analyseTrackDna (
        { midiSource (lineOf ({ 72, 60, 62, 64, 65, 50, 60, 62, 64, 65, 55, 60, 62, 64, 65 })) }, 0.0, -1);
    EXPECT_EQ (dna.cycleRoots, (std::vector<int> { 0, 2, 4, 5, 2, 0, 2, 4 }));
    EXPECT_EQ (dna.cycleSteps, (std::array<std::int64_t, 8> { 0, 480, 960, 1440, 1920, 2400, 2880, 3360 }));
}

TEST (Cycle, TiedFiguresTakeTheSmallestText)
{
    // Period 4 over nine notes: the figures at 0 and 1 both come twice; the one
    // at 1 ("2:12;0:24;-2:36;") sorts before the one at 0 ("2:12;4:24;2:36;").
    const auto dna = analyseTrackDna ({ midiSource (lineOf ({ 60, 62, 64, 62, 60, 62, 64, 62, 60 })) }, 0.0, -1);
    EXPECT_EQ (dna.cycleRoots, (std::vector<int> { 2, 4, 2, 0, 2, 4, 2, 0 }));
    EXPECT_EQ (dna.cycleSteps, (std::array<std::int64_t, 8> { 0, 480, 960, 1440, 1920, 2400, 2880, 3360 }));
}

TEST (Cycle, LineFollowsTheBusiestChannelAndTheLowestNoteOfAChord)
{
    std::vector<Note> notes;
    for (std::int64_t i = 0; i < 6; ++i)
    {
        // Channel 3: chords every 720 ticks (counted three times each).
        notes.push_back (note (i * 720, i * 720 + 100, 50 + static_cast<int> (i), 100, 3));
        notes.push_back (note (i * 720, i * 720 + 100, 70, 100, 3));
        notes.push_back (note (i * 720, i * 720 + 100, 74, 100, 3));
        // Channel 1: more notes than any single other channel would have without the chords.
        notes.push_back (note (i * 400, i * 400 + 100, 80, 100, 1));
    }
    const auto dna = analyseTrackDna ({ midiSource (notes) }, 0.0, -1);
    EXPECT_EQ (dna.loopTicks, 720);
    EXPECT_EQ (dna.cycleRoots, (std::vector<int> { 2, 3, 4, 5, 6, 7, 2, 3 }));
    EXPECT_EQ (dna.cycleSteps[5], 3600);
    EXPECT_EQ (dna.cycleSteps[6], 6 * 480);
}

TEST (Cycle, InterOnsetBucketsRoundToFortyTicks)
{
    std::vector<Note> notes;
    std::int64_t start = 0;
    for (const std::int64_t gap : { 470, 490, 470, 490, 959, 0 })
    {
        notes.push_back (note (start, start + 100, 60));
        start += gap;
    }
    const auto dna = analyseTrackDna ({ midiSource (notes) }, 0.0, -1);
    EXPECT_EQ (dna.loopTicks, 480);
    EXPECT_DOUBLE_EQ (dna.grooveConfidence, 4.0 / 5.0);

    // Equal counts: the smaller bucket wins.
    const auto tied = analyseTrackDna ({ midiSource ({ note (0, 100, 60), note (480, 580, 60), note (1440, 1540, 60),
                                                       note (1920, 2020, 60), note (2880, 2980, 60) }) },
                                       0.0, -1);
    EXPECT_EQ (tied.loopTicks, 480);
    EXPECT_DOUBLE_EQ (tied.grooveConfidence, 0.5);
}

TEST (Cycle, SingleNoteKeepsTheDefaults)
{
    const auto dna = analyseTrackDna ({ midiSource ({ note (0, 960, 62) }) }, 0.0, -1);
    EXPECT_EQ (dna.loopTicks, 1440);
    EXPECT_EQ (dna.grooveConfidence, 0.0);
    EXPECT_EQ (dna.cycleRoots, (std::vector<int> (8, 2)));
}

TEST (Cycle, DrumsAloneLoopFromTheOnsetProfile)
{
    const auto dna = analyseTrackDna ({ midiSource (evenNotes (16, 480, 60, 36, 0, 10)) }, 0.0, -1);
    EXPECT_TRUE (dna.cycleRoots.empty());
    EXPECT_EQ (dna.cycleSteps, TrackDna().cycleSteps);
    EXPECT_EQ (dna.architecture, 1);
    // Eight onsets a bar: the lag of 12 cells matches seven pairs, and the
    // profile repeats itself there (924 / 1056 of its zero-lag sum, capped).
    EXPECT_EQ (dna.loopTicks, 480);
    EXPECT_DOUBLE_EQ (dna.grooveConfidence, 0.72);
}

struct RepetitionCase
{
    const char* name;
    std::vector<std::pair<std::int64_t, int>> hitsInBar; // tick and velocity
    std::int64_t loopTicks;
    double lowest;
    double highest;
};

class GrooveRepetition : public ::testing::TestWithParam<RepetitionCase>
{
};

// Four bars of drums alone: the groove says how much the onset profile
// repeats at its loop lag, not how busy it is.
TEST_P (GrooveRepetition, MeasuresTheProfileAgainstItselfAtTheLoopLag)
{
    const auto& c = GetParam();
    std::vector<Note> notes;
    for (std::int64_t bar = 0; bar < 4; ++bar)
        for (const auto& [tick, velocity] : c.hitsInBar)
            notes.push_back (note (bar * 3840 + tick, bar * 3840 + tick + 20, 36, velocity, 10));
    const auto dna = analyseTrackDna ({ midiSource (notes) }, 0.0, -1);
    EXPECT_EQ (dna.loopTicks, c.loopTicks);
    EXPECT_GE (dna.grooveConfidence, c.lowest);
    EXPECT_LE (dna.grooveConfidence, c.highest);
    EXPECT_EQ (moodNamed (dna, "Hypnotic") != nullptr, dna.grooveConfidence > 0.2);
}

std::vector<std::pair<std::int64_t, int>> everyCell (bool varied)
{
    // Velocities from a fixed seed: busy, the same in every bar, but with no
    // pattern inside the bar.
    std::mt19937_64 random (7);
    std::vector<std::pair<std::int64_t, int>> hits;
    for (std::int64_t cell = 0; cell < 96; ++cell)
        hits.push_back ({ cell * 40, varied ? 40 + static_cast<int> (random() % 88) : 100 });
    return hits;
}

std::vector<std::pair<std::int64_t, int>> beatPattern()
{
    // Kick, hat, snare, hat on the 16ths of every beat, accented differently.
    std::vector<std::pair<std::int64_t, int>> hits;
    for (std::int64_t beat = 0; beat < 4; ++beat)
        for (const auto& [at, velocity] :
             { std::pair<std::int64_t, int> { 0, 120 }, { 240, 50 }, { 480, 90 }, { 720, 50 } })
            hits.push_back ({ beat * 960 + at, velocity });
    return hits;
}

INSTANTIATE_TEST_SUITE_P (Table, GrooveRepetition,
                          ::testing::Values (
                              // Every cell at one level: nothing deviates from the mean.
                              RepetitionCase { "flat", everyCell (false), 240, 0.0, 0.0 },
                              RepetitionCase { "busyWithoutPattern", everyCell (true), 240, 0.0, 0.2 },
                              // Kick to snare and hat to hat, 12 cells apart, give the largest product.
                              RepetitionCase { "beatPattern", beatPattern(), 480, 0.72, 0.72 },
                              // One hit a bar pairs with nothing inside the bar: no lag, no groove.
                              RepetitionCase { "oneHitABar", { { 0, 100 } }, 1440, 0.0, 0.0 }),
                          [] (const ::testing::TestParamInfo<RepetitionCase>& testCase)
                          { return std::string (testCase.param.name); });

TEST (Cycle, FlatAudioOnsetsGiveNoGroove)
{
    auto frames = framesOver (8.0);
    for (auto& frame : frames)
    {
        frame.onset = 0.5f;
        frame.rms = 0.2f;
    }
    const auto dna = analyseTrackDna ({ audioSource (frames, 8.0) }, 0.0, -1);
    EXPECT_EQ (dna.grooveConfidence, 0.0);
    EXPECT_EQ (moodNamed (dna, "Hypnotic"), nullptr);
}

struct RhythmLoopCase
{
    std::vector<std::int64_t> ticksInBar;
    std::int64_t loopTicks;
};

class RhythmLoop : public ::testing::TestWithParam<RhythmLoopCase>
{
};

TEST_P (RhythmLoop, SnapsOnlyWithin100Ticks)
{
    std::vector<Note> notes;
    for (std::int64_t bar = 0; bar < 2; ++bar)
        for (const auto tick : GetParam().ticksInBar)
            notes.push_back (note (bar * 3840 + tick, bar * 3840 + tick + 40, 36, 100, 10));
    EXPECT_EQ (analyseTrackDna ({ midiSource (notes) }, 0.0, -1).loopTicks, GetParam().loopTicks);
}

// Cells 0, 26, 52, 78 peak at lag 26 (1040 ticks, 80 from 960); cells 0, 30,
// 60, 90 at lag 30 (1200, 240 from both neighbours).
INSTANTIATE_TEST_SUITE_P (Table, RhythmLoop,
                          ::testing::Values (RhythmLoopCase { { 0, 1040, 2080, 3120 }, 960 },
                                             RhythmLoopCase { { 0, 1200, 2400, 3600 }, 1200 }));

TEST (Cycle, SilentAudioKeepsTheDefaultLoop)
{
    const auto dna = analyseTrackDna ({ audioSource (framesOver (2.0), 2.0) }, 0.0, -1);
    EXPECT_EQ (dna.loopTicks, 1440);
    EXPECT_EQ (dna.grooveConfidence, 0.0);
    EXPECT_TRUE (dna.cycleRoots.empty());
}

struct ArchitectureCase
{
    double density;
    double meanDuration;
    bool hasMelodicNotes;
    bool audioOnly;
    double tonicConfidence;
    int architecture;
};

class Architecture : public ::testing::TestWithParam<ArchitectureCase>
{
};

TEST_P (Architecture, FollowsDensityAndLength)
{
    const auto& c = GetParam();
    EXPECT_EQ (chooseArchitecture (c.density, c.meanDuration, c.hasMelodicNotes, c.audioOnly, c.tonicConfidence),
               c.architecture);
}

INSTANTIATE_TEST_SUITE_P (Table, Architecture,
                          ::testing::Values (ArchitectureCase { 1.51, 2.0, true, false, 1.0, 2 },
                                             ArchitectureCase { 1.5, 1.21, true, false, 1.0, 1 },
                                             ArchitectureCase { 0.74, 1.2, true, false, 1.0, 3 },
                                             ArchitectureCase { 0.75, 1.2, true, false, 1.0, 1 },
                                             // Drums alone: always Arp.
                                             ArchitectureCase { 2.0, 0.5, false, false, 1.0, 1 },
                                             ArchitectureCase { 0.5, 0.5, false, false, 1.0, 1 },
                                             // Audio alone: Arp when busy without a clear centre.
                                             ArchitectureCase { 2.0, 0.5, false, true, 0.59, 1 },
                                             ArchitectureCase { 2.0, 0.5, false, true, 0.6, 2 },
                                             ArchitectureCase { 0.5, 0.5, false, true, 0.1, 3 }));

} // namespace
} // namespace quorelle
