#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/CaseNames.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorelle
{
namespace
{
using test::audioSource;
using test::evenNotes;
using test::framesOver;
using test::midiSource;
using test::note;

// Two bars with one note on each of the eight 16th off-beats of a bar, `delay`
// ticks after the straight position (240 + 480k).
std::vector<Note> offBeats (std::int64_t delay)
{
    return evenNotes (16, 480, 60, 60, 240 + delay);
}

struct SwingCase
{
    std::vector<std::int64_t> delays;
    double swing;
};

class Swing : public ::testing::TestWithParam<SwingCase>
{
};

TEST_P (Swing, LateOffBeatsAgainstStraightOnes)
{
    const auto& c = GetParam();
    std::vector<Note> notes;
    for (const auto delay : c.delays)
        for (const auto& n : offBeats (delay))
            notes.push_back (n);
    const auto dna = analyseTrackDna ({ midiSource (notes) }, 0.0, -1);
    EXPECT_NEAR (dna.swing, c.swing, 1e-12);
}

// Cell 6 is straight (tick 240), cell 8 late (tick 320); notes on the beat
// count for neither. Late notes alone read a triplet feel, just below 2/3.
INSTANTIATE_TEST_SUITE_P (Table, Swing,
                          ::testing::Values (SwingCase { { 0 }, 0.5 },
                                             SwingCase { { 80 }, 0.5 + 8.0 / (8.0 + 1e-6) / 6.0 },
                                             SwingCase { { 0, 80 }, 0.5 + 8.0 / (16.0 + 1e-6) / 6.0 },
                                             SwingCase { { -240 }, 0.5 }));

struct FeelCase
{
    const char* name;
    int numerator;
    int denominatorPower;
    std::vector<std::int64_t> inBeat; // ticks of each beat's notes from the beat
    double swing;
    std::int64_t pairTicks; // the pairs the composer swings: eighths (960) or sixteenths (480)
};

class SwingInAnyMeter : public ::testing::TestWithParam<FeelCase>
{
};

// Four bars of the meter with the same notes in every beat (the meter's own
// beat: a quarter in x/4, an eighth in x/8).
TEST_P (SwingInAnyMeter, ReadsTheEighthsOrTheSixteenthsOfTheBeat)
{
    const auto& c = GetParam();
    const std::int64_t beatTicks = 3840 >> c.denominatorPower;
    std::vector<Note> notes;
    for (std::int64_t beat = 0; beat < 4 * c.numerator; ++beat)
        for (const auto at : c.inBeat)
            notes.push_back (note (beat * beatTicks + at, beat * beatTicks + at + 60, 60));
    const auto meter =
        makeMeterEvent (0, static_cast<std::uint8_t> (c.numerator), static_cast<std::uint8_t> (c.denominatorPower));
    const auto dna = analyseTrackDna ({ midiSource (notes, { meter }) }, 0.0, -1);
    EXPECT_NEAR (dna.swing, c.swing, 1e-12);
    EXPECT_EQ (dna.swingPairTicks, c.pairTicks);
}

// Swung notes read at least 0.57 and straight ones at most 0.52. A late eighth
// at 62.5 % of a quarter beat is tick 600 (cell 15 of the beat's 24), at 66 %
// tick 634 (cell 15), at 2/3 tick 640 (cell 16).
const double allLate = 1.0 / (1.0 + 1e-6 / 4.0) / 6.0; // four late cells per bar
INSTANTIATE_TEST_SUITE_P (
    Table, SwingInAnyMeter,
    ::testing::Values (
        FeelCase { "eighths swung 62.5 %", 4, 2, { 0, 600 }, 0.5 + allLate, 960 },
        FeelCase { "eighths swung 66 %", 4, 2, { 0, 634 }, 0.5 + allLate, 960 },
        FeelCase { "eighths in triplets", 4, 2, { 0, 640 }, 0.5 + allLate, 960 },
        // Read at the eighths too, but nothing there swings.
        FeelCase { "straight eighths", 4, 2, { 0, 480 }, 0.5, 480 },
        // The sixteenth level holds eight late cells, the eighths four straight ones.
        FeelCase { "sixteenths in triplets", 4, 2, { 0, 320, 480, 800 }, 0.5 + 8.0 / (8.0 + 1e-6) / 6.0, 480 },
        FeelCase { "straight sixteenths", 4, 2, { 0, 240, 480, 720 }, 0.5, 480 },
        // 3/4: the beat spans 32 cells, its late eighth cells 20 and 21.
        FeelCase { "waltz with eighths swung 66 %", 3, 2, { 0, 634 }, 0.5 + 3.0 / (3.0 + 1e-6) / 6.0, 960 },
        FeelCase { "waltz with straight eighths", 3, 2, { 0, 480 }, 0.5, 480 },
        // 6/4: 16 cells a beat; the late eighth lands in cell 10.
        FeelCase { "6/4 with eighths swung 66 %", 6, 2, { 0, 634 }, 0.5 + 6.0 / (6.0 + 1e-6) / 6.0, 960 },
        // 2/2: the quarters of its half-note beat are eighths, four late cells a bar.
        FeelCase {
            "cut time with eighths swung 66 %", 2, 1, { 0, 634, 960, 1594 }, 0.5 + 4.0 / (4.0 + 1e-6) / 6.0, 960 },
        // A jig's eighths are the beats of 6/8 itself: no off-beat at all.
        FeelCase { "straight 6/8 jig", 6, 3, { 0 }, 0.5, 480 },
        // The halves of an eighth beat are sixteenths.
        FeelCase { "6/8 with swung sixteenths", 6, 3, { 0, 300 }, 0.5 + 6.0 / (6.0 + 1e-6) / 6.0, 480 },
        // 12/8: its eighth beat spans 8 cells, a late 16th sits in cell 5;
        // the 32nds of the beat have no cell to be late in and give no evidence.
        FeelCase { "12/8 with swung sixteenths among 32nds",
                   12,
                   3,
                   { 0, 120, 300, 360 },
                   0.5 + 12.0 / (12.0 + 1e-6) / 6.0,
                   480 },
        // Five beats do not divide the 96 cells of a bar.
        FeelCase { "5/4 with eighths swung 66 %", 5, 2, { 0, 634 }, 0.5, 480 }),
    [] (const auto& testInfo) { return test::caseNameFrom (testInfo.param.name); });

// A one-beat pick-up bar places its beat in all 96 cells: read on its own
// grid, it swings like the bars after it.
TEST (SwingInAnyMeter, ABarOfAnotherMeterIsReadOnItsOwnBeats)
{
    std::vector<Note> notes { note (0, 60, 60), note (634, 694, 60) };
    for (std::int64_t beat = 0; beat < 8; ++beat)
        for (const auto at : { 0, 634 })
            notes.push_back (note (960 + beat * 960 + at, 960 + beat * 960 + at + 60, 60));
    const auto dna =
        analyseTrackDna ({ midiSource (notes, { makeMeterEvent (0, 1, 2), makeMeterEvent (960, 4, 2) }) }, 0.0, -1);
    ASSERT_EQ (dna.bars.size(), 3u);
    EXPECT_EQ (dna.bars[0].beats, 1);
    EXPECT_NEAR (dna.swing, 2.0 / 3.0, 1e-5);
}

TEST (NoteFlow, DensityUsesRealDivision)
{
    // Shorter than one beat: one onset in half a beat.
    const auto dna = analyseTrackDna ({ midiSource ({ note (0, 480, 60) }) }, 0.0, -1);
    EXPECT_EQ (dna.length, 480);
    EXPECT_DOUBLE_EQ (dna.density, 2.0);
    EXPECT_DOUBLE_EQ (dna.meanDuration, 0.5);
}

TEST (NoteFlow, MeanDurationOfPitchedNotes)
{
    // Drums count for density but not for the mean length.
    const auto dna = analyseTrackDna (
        { midiSource ({ note (0, 480, 60), note (960, 2400, 62), note (2400, 2500, 36, 100, 10) }) }, 0.0, -1);
    EXPECT_DOUBLE_EQ (dna.meanDuration, 1.0);
    EXPECT_DOUBLE_EQ (dna.density, 3.0 / (2500.0 / 960.0));
}

TEST (NoteFlow, AudioSegmentsGiveTheMeanDurationWithoutNotes)
{
    // 0.25 s frames: loud for the first second, quiet, loud again from 2 s to the last frame.
    auto frames = framesOver (3.0, 5512);
    for (auto& frame : frames)
        frame.rms = frame.time < 1.0 || frame.time >= 2.0 ? 0.5f : 0.1f;
    // Two onset peaks (a plateau counts once, at its start); the first and last
    // frames never count.
    frames[0].onset = 1.0f;
    frames[3].onset = 0.5f;
    frames[5].onset = 0.09f;
    frames[6].onset = 0.09f;
    frames.back().onset = 1.0f;
    // A segment closes at the first quiet frame, or at the last frame.
    const auto firstFrameFrom = [&frames] (double seconds) {
        return std::find_if (frames.begin(), frames.end(), [seconds] (const auto& f) { return f.time >= seconds; })
            ->time;
    };
    const auto firstSegment = firstFrameFrom (1.0);
    const auto secondSegment = frames.back().time - firstFrameFrom (2.0);

    const auto dna = analyseTrackDna ({ audioSource (frames, 3.0) }, 0.0, -1);
    // Two beats per second at 120 BPM.
    EXPECT_DOUBLE_EQ (dna.meanDuration, (firstSegment * 120.0 / 60.0 + secondSegment * 120.0 / 60.0) / 2.0);
    EXPECT_DOUBLE_EQ (dna.density, 2.0 / (static_cast<double> (dna.length) / 960.0));
}

struct RegisterCase
{
    std::vector<int> pitches;
    std::array<int, 3> registers;
};

class FreeRegisters : public ::testing::TestWithParam<RegisterCase>
{
};

TEST_P (FreeRegisters, AvoidWhereTheMaterialSits)
{
    const auto& c = GetParam();
    std::vector<Note> notes;
    for (std::size_t i = 0; i < c.pitches.size(); ++i)
        notes.push_back (
            note (static_cast<std::int64_t> (i) * 960, static_cast<std::int64_t> (i) * 960 + 960, c.pitches[i]));
    EXPECT_EQ (analyseTrackDna ({ midiSource (notes) }, 0.0, -1).freeRegisters, c.registers);
}

INSTANTIATE_TEST_SUITE_P (Table, FreeRegisters,
                          ::testing::Values (RegisterCase { { 33, 40, 50 }, { 54, 58, 72 } },
                                             RegisterCase { { 55, 62, 70 }, { 45, 48, 72 } },
                                             RegisterCase { { 40, 40, 62, 70, 62, 70, 62, 70 }, { 45, 66, 72 } },
                                             RegisterCase { { 80, 90, 60 }, { 45, 58, 64 } },
                                             RegisterCase { { 24, 120 }, { 45, 58, 72 } }));

TEST (FreeRegisters, StayAtTheirDefaultsWithoutRegisterEvidence)
{
    const auto dna = analyseTrackDna ({ audioSource (framesOver (1.0), 1.0) }, 0.0, -1);
    EXPECT_EQ (dna.freeRegisters, (std::array<int, 3> { 48, 60, 72 }));
}

} // namespace
} // namespace quorelle
