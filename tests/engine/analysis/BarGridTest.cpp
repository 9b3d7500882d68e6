/*
 * Checks how buildBarGrid lays bars over a length of ticks from a list of meter and tempo events.
 * It also covers how the grid's bars are looked up by tick and by cell, how malformed or oversized
 * meter maps are refused, and how MIDI end-of-track markers affect the last bar. barsOf reduces
 * each bar to its span and beat layout, so table rows can be compared as plain values and printed
 * when they differ.
 */
#include "engine/analysis/BarGrid.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/MidiImport.h"
#include "engine/timeline/TempoMeter.h"
#include "support/FailureText.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::failureText;

// The four bar fields a grid row is judged by; operator== and operator<< below let EXPECT_EQ
// compare whole vectors of them and print any mismatch.
struct ExpectedBar
{
    std::int64_t start;
    std::int64_t end;
    int beats;
    std::int64_t ticksPerBeat;
};

// Copies only span and beat layout, so other per-bar evidence never affects the comparison.
std::vector<ExpectedBar> barsOf (const TrackDna& dna)
{
    std::vector<ExpectedBar> bars;
    for (const auto& bar : dna.bars)
        bars.push_back ({ bar.start, bar.end, bar.beats, bar.ticksPerBeat });
    return bars;
}

bool operator== (const ExpectedBar& a, const ExpectedBar& b)
{
    return a.start == b.start && a.end == b.end && a.beats == b.beats && a.ticksPerBeat == b.ticksPerBeat;
}

std::ostream& operator<< (std::ostream& out, const ExpectedBar& bar)
{
    // Prints the half-open span first, then the layout as beats times ticks per beat.
    return out << "[" << bar.start << ", " << bar.end << ") " << bar.beats << " x " << bar.ticksPerBeat;
}

// The meter fields give the meter the dna reports, which follows the first bar: "sevenEightMidBar"
// reports 4/4 although most of its bars are 7/8. makeMeterEvent takes the denominator as a power
// of two, so (7, 3) is 7/8 with 480-tick beats.
struct GridCase
{
    const char* name;
    std::vector<MetaEvent> map;
    std::int64_t length;
    std::vector<ExpectedBar> bars;
    int meterNumerator;
    int meterDenominator;
};

class BarGridLayout : public ::testing::TestWithParam<GridCase>
{
};

// With no notes, buildBarGrid still adds one harmony entry per bar, with the same span and root
// -1.
TEST_P (BarGridLayout, FollowsTheMeterMap)
{
    const auto& c = GetParam();
    TrackDna dna;
    buildBarGrid (c.map, c.length, dna);
    EXPECT_EQ (barsOf (dna), c.bars);
    EXPECT_EQ (dna.meterNumerator, c.meterNumerator);
    EXPECT_EQ (dna.meterDenominator, c.meterDenominator);
    ASSERT_EQ (dna.harmony.size(), dna.bars.size());
    for (std::size_t i = 0; i < dna.bars.size(); ++i)
    {
        EXPECT_EQ (dna.harmony[i].start, dna.bars[i].start);
        EXPECT_EQ (dna.harmony[i].end, dna.bars[i].end);
        EXPECT_EQ (dna.harmony[i].root, -1);
    }
}

// Worked rows: in "sevenEightMidBar" a 7/8 bar is 7 x 480 = 3360 ticks, so bars run
// 5000-8360-11720, and the 280-tick tail is at least one 35-tick cell, so it becomes its own bar.
// The tempo event at 6000 moves no tick boundary. In "meterChangeAtTheEnd" the 4 ticks of 3/4 are
// under one 30-tick cell (2880 / 96), so they join the 4/4 bar. An empty length gives no bars but
// still reports 4/4.
INSTANTIATE_TEST_SUITE_P (
    Table, BarGridLayout,
    ::testing::Values (
        GridCase { "plain44", {}, 9600, { { 0, 3840, 4, 960 }, { 3840, 7680, 4, 960 }, { 7680, 9600, 4, 960 } }, 4, 4 },
        // A 7/8 change inside the second bar ends that bar there.
        GridCase { "sevenEightMidBar",
                   { makeMeterEvent (5000, 7, 3), makeTempoEvent (6000, 400000) },
                   12000,
                   { { 0, 3840, 4, 960 },
                     { 3840, 5000, 4, 960 },
                     { 5000, 8360, 7, 480 },
                     { 8360, 11720, 7, 480 },
                     { 11720, 12000, 7, 480 } },
                   4,
                   4 },
        GridCase { "firstBarMeter",
                   { makeMeterEvent (0, 3, 2), makeMeterEvent (5760, 5, 4) },
                   5760 + 1200,
                   { { 0, 2880, 3, 960 }, { 2880, 5760, 3, 960 }, { 5760, 6960, 5, 240 } },
                   3,
                   4 },
        GridCase { "eventsPastTheEnd", { makeMeterEvent (3840, 2, 1) }, 3840, { { 0, 3840, 4, 960 } }, 4, 4 },
        // Less than a grid cell (40 ticks in 4/4, 35 in 7/8) past a bar line
        // belongs to the bar before it; a whole cell is a bar of its own.
        GridCase { "fourTicksPastTheLine", {}, 7680 + 4, { { 0, 3840, 4, 960 }, { 3840, 7684, 4, 960 } }, 4, 4 },
        GridCase { "lessThanACellPast", {}, 7680 + 39, { { 0, 3840, 4, 960 }, { 3840, 7719, 4, 960 } }, 4, 4 },
        GridCase { "oneCellPast",
                   {},
                   7680 + 40,
                   { { 0, 3840, 4, 960 }, { 3840, 7680, 4, 960 }, { 7680, 7720, 4, 960 } },
                   4,
                   4 },
        GridCase { "sevenEightTail", { makeMeterEvent (0, 7, 3) }, 3360 + 34, { { 0, 3394, 7, 480 } }, 7, 8 },
        GridCase { "sevenEightCell",
                   { makeMeterEvent (0, 7, 3) },
                   3360 + 35,
                   { { 0, 3360, 7, 480 }, { 3360, 3395, 7, 480 } },
                   7,
                   8 },
        // A meter change a few ticks before the end starts no bar either.
        GridCase { "meterChangeAtTheEnd", { makeMeterEvent (3840, 3, 2) }, 3840 + 4, { { 0, 3844, 4, 960 } }, 4, 4 },
        GridCase { "noLength", {}, 0, {}, 4, 4 }),
    [] (const ::testing::TestParamInfo<GridCase>& testCase) { return std::string (testCase.param.name); });

// An empty failure text means the build must succeed, and only then is the bar count checked.
struct CapacityCase
{
    std::int64_t length;
    std::size_t bars;
    const char* failure;
};

class BarCapacity : public ::testing::TestWithParam<CapacityCase>
{
};

// 2048 x 240 is exactly 2048 bars. Adding 2 stays under the 2.5-tick cell and extends the last
// bar. Adding 3 would make a 2049th bar, so the map is refused.
TEST_P (BarCapacity, HoldsAt2048Bars)
{
    // 1/16 bars are 240 ticks long.
    const auto& c = GetParam();
    TrackDna dna;
    // failureText runs the build and yields its failure message, which must match the expected
    // text exactly.
    EXPECT_EQ (failureText ([&] { buildBarGrid ({ makeMeterEvent (0, 1, 4) }, c.length, dna); }), c.failure);
    if (*c.failure == 0)
    {
        EXPECT_EQ (dna.bars.size(), c.bars);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BarCapacity,
                          ::testing::Values (CapacityCase { 2048 * 240, 2048, "" },
                                             // Two ticks are less than a 1/16 bar's cell of 2.5 ticks.
                                             CapacityCase { 2048 * 240 + 2, 2048, "" },
                                             CapacityCase { 2048 * 240 + 3, 0, "Meter map exceeds analysis capacity." },
                                             CapacityCase { 2049 * 240, 0, "Meter map exceeds analysis capacity." }));

// Builds a time-signature meta message (0xFF 0x58, a length byte, then the given bytes) with any
// payload, so short or empty payloads can reach buildBarGrid.
MetaEvent rawMeter (std::int64_t tick, std::vector<juce::uint8> data)
{
    std::vector<juce::uint8> bytes { 0xff, 0x58, static_cast<juce::uint8> (data.size()) };
    bytes.insert (bytes.end(), data.begin(), data.end());
    return { tick, juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size())) };
}

class InvalidMeter : public ::testing::TestWithParam<MetaEvent>
{
};

TEST_P (InvalidMeter, IsRefused)
{
    TrackDna dna;
    EXPECT_EQ (failureText ([&] { buildBarGrid ({ GetParam() }, 20000, dna); }), "Invalid or unsupported meter.");
}

// Refused: numerator 0, numerator 33, denominator exponents 6 and 255, a two-byte payload and an
// empty one. The next test shows that 32 and exponent 5 are still accepted.
INSTANTIATE_TEST_SUITE_P (Table, InvalidMeter,
                          ::testing::Values (makeMeterEvent (0, 0, 2), makeMeterEvent (3840, 33, 2),
                                             makeMeterEvent (0, 4, 6), makeMeterEvent (0, 4, 255),
                                             rawMeter (0, { 4, 2 }), rawMeter (3840, {})));

// 32 thirty-second beats of 120 ticks fill exactly 3840. A single whole-note beat (exponent 0) is
// 3840 ticks, so each of the last two bars has one beat.
TEST (BarGrid, ValidMeterExtremesAreAccepted)
{
    TrackDna dna;
    buildBarGrid ({ makeMeterEvent (0, 32, 5), makeMeterEvent (3840, 1, 0) }, 3840 * 3, dna);
    ASSERT_EQ (dna.bars.size(), 3u);
    EXPECT_EQ (dna.bars[0].end, 3840);
    EXPECT_EQ (dna.bars[0].ticksPerBeat, 120);
    EXPECT_EQ (dna.bars[1].beats, 1);
    EXPECT_EQ (dna.bars[1].ticksPerBeat, 3840);
    EXPECT_EQ (dna.bars[2].end, 3840 * 3);
}

// A bad meter among a source's stored metadata is refused inside analyseTrackDna with the same
// message.
TEST (BarGrid, AnalysisRefusesABadMeterInAStoredConductor)
{
    auto source = test::midiSource (test::evenNotes (4, 960, 480, 60));
    source.metadata.push_back (makeMeterEvent (0, 0, 2));
    EXPECT_EQ (failureText ([&] { analyseTrackDna ({ source }, 0.0, -1); }), "Invalid or unsupported meter.");
}

// Ticks before the first bar go to bar 0 and ticks past the end go to the last bar. Cells are
// clamped to 0-95.
TEST (BarGrid, LocatesTicksInBarsAndCells)
{
    TrackDna dna;
    buildBarGrid ({ makeMeterEvent (5000, 7, 3) }, 12000, dna);
    const auto& bars = dna.bars;
    EXPECT_EQ (barIndexAt (bars, -5), 0u);
    EXPECT_EQ (barIndexAt (bars, 3839), 0u);
    EXPECT_EQ (barIndexAt (bars, 3840), 1u);
    EXPECT_EQ (barIndexAt (bars, 5000), 2u);
    EXPECT_EQ (barIndexAt (bars, 99999), 4u);

    EXPECT_EQ (cellInBar (bars[0], 40), 1);
    EXPECT_EQ (cellInBar (bars[0], 3839), 95);
    EXPECT_EQ (cellInBar (bars[0], -1), 0);
    // The shortened bar keeps the cells of a whole 4/4 bar; 7/8 spreads 96 cells over 3360 ticks.
    EXPECT_EQ (cellInBar (bars[1], 4999), (4999 - 3840) * 96 / 3840);
    // 7/8 cells are 35 ticks, so 35 ticks past the bar start is cell 1.
    EXPECT_EQ (cellInBar (bars[2], 5000 + 35), 1);
    EXPECT_EQ (cellInBar (bars[4], 99999), 95);
}

// One MIDI file shape per row: the division, how far past the eighth bar line the end markers sit,
// and the bar count and last-bar length expected.
struct EndMarkerCase
{
    int division;
    std::uint32_t endPastTheLine; // file ticks after the last bar line
    std::size_t bars;
    double lastBarBeats; // the last bar's span in beats
};

class EndOfTrackMarker : public ::testing::TestWithParam<EndMarkerCase>
{
};

// Eight bars of quarter notes in a file whose tracks end at the eighth bar
// line or a little later, read through the MIDI reader at its division.
TEST_P (EndOfTrackMarker, MakesNoBarOfItsOwn)
{
    const auto& c = GetParam();
    const auto quarter = static_cast<std::uint32_t> (c.division);
    // Thirty-two quarter notes of file ticks make eight 4/4 bars, then the chosen offset.
    const auto end = 8 * 4 * quarter + c.endPastTheLine;
    test::TrackBuilder conductor;
    // A 500000 microsecond quarter, 4/4 (exponent 2), and an end-of-track meta (0x2f) at the end
    // tick. The note track below ends at the same tick.
    conductor.tempo (0, 500000).timeSignature (0, 4, 2).meta (end, 0x2f, {});
    test::TrackBuilder notes;
    for (std::uint32_t beat = 0; beat < 32; ++beat)
        notes.note (beat * quarter, beat * quarter + quarter / 2, 1, 60, 100);
    notes.meta (end, 0x2f, {});
    const auto bytes =
        test::SmfBuilder (c.division).chunk ("MTrk", conductor.body (false)).chunk ("MTrk", notes.body (false)).bytes();
    Source source;
    source.kind = midiSourceKind;
    // The reader rescales file ticks to the engine's 960 per quarter: at division 256, one file
    // tick is 3.75 ticks.
    readMidiSource (bytes.data(), bytes.size(), source, 0.0, {});

    const auto dna = analyseTrackDna ({ source }, 0.0, -1);
    // One file tick past the line is under the 40-tick cell, so the eighth bar absorbs it. Half a
    // beat (480 ticks) is a whole cell or more, so it becomes a ninth bar of 0.5 beats.
    ASSERT_EQ (dna.bars.size(), c.bars);
    const auto& last = dna.bars.back();
    // The last bar ends exactly at the track length set by the end markers.
    EXPECT_EQ (last.end, dna.length);
    EXPECT_DOUBLE_EQ (static_cast<double> (last.end - last.start) / static_cast<double> (last.ticksPerBeat),
                      c.lastBarBeats);
    // Bars 0, 4 and (when it exists) 8 start phrases.
    auto phrases = c.bars > 8 ? std::vector<std::int64_t> { 0, 15360, 30720 } : std::vector<std::int64_t> { 0, 15360 };
    // The phrase list always closes with the track length.
    phrases.push_back (dna.length);
    EXPECT_EQ (dna.phraseStarts, phrases);
}

// One file tick at division 256 is 3.75 ticks, rounded to 4; half a beat past
// the line is a genuinely partial last bar.
INSTANTIATE_TEST_SUITE_P (Table, EndOfTrackMarker,
                          ::testing::Values (EndMarkerCase { 960, 0, 8, 4.0 },
                                             EndMarkerCase { 960, 1, 8, 4.0 + 1.0 / 960.0 },
                                             EndMarkerCase { 256, 0, 8, 4.0 },
                                             EndMarkerCase { 256, 1, 8, 4.0 + 4.0 / 960.0 },
                                             EndMarkerCase { 960, 480, 9, 0.5 }, EndMarkerCase { 256, 128, 9, 0.5 }));

// Band 0 holds every pitch up to 30, and band 1 starts at 31. Bands then go up by seven semitones
// (60 is band 5), and band 11 takes everything from 101 to the top.
TEST (BarGrid, RegisterBandsOfSevenSemitones)
{
    EXPECT_EQ (registerBandOf (0), 0);
    EXPECT_EQ (registerBandOf (23), 0);
    EXPECT_EQ (registerBandOf (30), 0);
    EXPECT_EQ (registerBandOf (31), 1);
    EXPECT_EQ (registerBandOf (60), 5);
    EXPECT_EQ (registerBandOf (101), 11);
    EXPECT_EQ (registerBandOf (127), 11);
}

} // namespace
} // namespace quorelle
