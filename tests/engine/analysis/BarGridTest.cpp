#include "engine/analysis/BarGrid.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/FailureText.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::failureText;

struct ExpectedBar
{
    std::int64_t start;
    std::int64_t end;
    int beats;
    std::int64_t ticksPerBeat;
};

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
    return out << "[" << bar.start << ", " << bar.end << ") " << bar.beats << " x " << bar.ticksPerBeat;
}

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
        GridCase { "noLength", {}, 0, {}, 4, 4 }),
    [] (const ::testing::TestParamInfo<GridCase>& testCase) { return std::string (testCase.param.name); });

struct CapacityCase
{
    std::int64_t length;
    std::size_t bars;
    const char* failure;
};

class BarCapacity : public ::testing::TestWithParam<CapacityCase>
{
};

TEST_P (BarCapacity, HoldsAt2048Bars)
{
    // 1/16 bars are 240 ticks long.
    const auto& c = GetParam();
    TrackDna dna;
    EXPECT_EQ (failureText ([&] { buildBarGrid ({ makeMeterEvent (0, 1, 4) }, c.length, dna); }), c.failure);
    if (*c.failure == 0)
    {
        EXPECT_EQ (dna.bars.size(), c.bars);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, BarCapacity,
                          ::testing::Values (CapacityCase { 2048 * 240, 2048, "" },
                                             CapacityCase { 2048 * 240 + 1, 0, "Meter map exceeds analysis capacity." },
                                             CapacityCase { 2049 * 240, 0, "Meter map exceeds analysis capacity." }));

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

INSTANTIATE_TEST_SUITE_P (Table, InvalidMeter,
                          ::testing::Values (makeMeterEvent (0, 0, 2), makeMeterEvent (3840, 33, 2),
                                             makeMeterEvent (0, 4, 6), makeMeterEvent (0, 4, 255),
                                             rawMeter (0, { 4, 2 }), rawMeter (3840, {})));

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

TEST (BarGrid, AnalysisRefusesABadMeterInAStoredConductor)
{
    auto source = test::midiSource (test::evenNotes (4, 960, 480, 60));
    source.metadata.push_back (makeMeterEvent (0, 0, 2));
    EXPECT_EQ (failureText ([&] { analyseTrackDna ({ source }, 0.0, -1); }), "Invalid or unsupported meter.");
}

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
    EXPECT_EQ (cellInBar (bars[2], 5000 + 35), 1);
    EXPECT_EQ (cellInBar (bars[4], 99999), 95);
}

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
