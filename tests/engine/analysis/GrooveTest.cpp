#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// Cell 6 is straight (tick 240), cell 8 late (tick 320); notes on the beat count for neither.
INSTANTIATE_TEST_SUITE_P (Table, Swing,
                          ::testing::Values (SwingCase { { 0 }, 0.5 },
                                             SwingCase { { 80 }, 0.5 + 8.0 / (8.0 + 1e-6) * 0.14 },
                                             SwingCase { { 0, 80 }, 0.5 + 8.0 / (16.0 + 1e-6) * 0.14 },
                                             SwingCase { { -240 }, 0.5 }));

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
