/*
 * Covers lookups that read a TrackDna at a tick: onset and percussive strength from the bar's
 * 96-cell grids, or from the bar-independent profiles when there are no bars. It also checks
 * harmonyAt, snapping within a bar, and finding the phrase around a tick.
 */
#include "engine/analysis/GridLookup.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::TrackDnaBuilder;

TEST (GridLookup, ReadsOnsetAndPercussiveGridsOrTheProfiles)
{
    // Bar 1 starts at 3840 with 40-tick cells: +400 and +439 are cell 10, and +440 is cell 11.
    auto dna = TrackDnaBuilder().bars (2).build();
    dna.bars[1].onsetGrid[10] = 0.7f;
    dna.bars[1].percussiveGrid[10] = 0.4f;
    dna.onsetProfile[10] = 0.2f; // ignored while bars exist
    EXPECT_EQ (onsetStrengthAt (dna, 3840 + 400), 0.7f);
    EXPECT_EQ (percussiveWeightAt (dna, 3840 + 439), 0.4f);
    EXPECT_EQ (onsetStrengthAt (dna, 3840 + 440), 0.0f);
    EXPECT_EQ (onsetStrengthAt (dna, 400), 0.0f);

    // Without bars, a tick is reduced to its 4/4 cell within any bar: 2 x 3840 + 400 is cell 10,
    // and 3839 is cell 95.
    auto bare = TrackDnaBuilder().withoutBars (20000).build();
    bare.onsetProfile[10] = 0.2f;
    bare.percussiveProfile[95] = 0.9f;
    EXPECT_EQ (onsetStrengthAt (bare, 2 * 3840 + 400), 0.2f); // a 4/4 cell of any bar
    EXPECT_EQ (percussiveWeightAt (bare, 3839), 0.9f);
}

TEST (GridLookup, TakesTheHarmonyOfTheBarOrNone)
{
    // The lookup returns a pointer into dna.harmony for the tick's bar.
    auto dna = TrackDnaBuilder().bars (4).chord (1, { 0, 4, 7 }).chord (2, { 2, 5, 9 }).build();
    EXPECT_EQ (harmonyAt (dna, 3840), &dna.harmony[1]);
    EXPECT_EQ (harmonyAt (dna, 0), &dna.harmony[0]);
    dna.harmony.resize (3); // shorter than the bars: the last entry stands in
    EXPECT_EQ (harmonyAt (dna, 4 * 3840 - 1), &dna.harmony[2]);
    dna.harmony.clear();
    EXPECT_EQ (harmonyAt (dna, 0), nullptr);
}

TEST (GridLookup, SnapsToTheBarsGrid)
{
    Bar bar;
    bar.start = 3840;
    bar.end = 7680;
    struct SnapCase
    {
        std::int64_t tick;
        std::int64_t grid;
        int extra;
        std::int64_t expected;
    };
    // Points lie every grid step from the bar start: 3960 is exactly half a step past 3840, so it
    // rounds up. extra moves whole steps. Results are clamped to the start and to the last point
    // before the end, for example 3840 + 15 x 240 = 7440, or 3840 + 11 x 320 = 7360.
    const SnapCase cases[] = {
        { 3840, 240, 0, 3840 }, { 3959, 240, 0, 3840 },  { 3960, 240, 0, 4080 },  // halves go up
        { 4000, 240, 1, 4320 }, { 4000, 240, -1, 3840 }, { 3840, 240, -3, 3840 }, // never before the start
        { 7600, 240, 0, 7440 }, { 7000, 240, 9, 7440 },  { 7679, 320, 0, 7360 },  // never past the last point
        { 3700, 240, 0, 3840 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (snapToGrid (c.tick, bar, c.grid, c.extra), c.expected) << c.tick << " " << c.extra;
}

TEST (GridLookup, FindsThePhraseAroundATick)
{
    const std::vector<std::int64_t> boundaries { 0, 15360, 30720 };
    // Each span runs from the boundary at or before the tick to the next boundary, or to the given
    // length after the last one.
    const std::tuple<std::int64_t, std::int64_t, std::int64_t> cases[] = {
        { 0, 0, 15360 }, { 15359, 0, 15360 }, { 15360, 15360, 30720 }, { 30720, 30720, 40000 }, { 35000, 30720, 40000 },
    };
    for (const auto& [tick, start, end] : cases)
    {
        const auto span = phraseAround (boundaries, tick, 40000);
        EXPECT_EQ (span.start, start) << tick;
        EXPECT_EQ (span.end, end) << tick;
    }
    // No boundaries gives the whole length. A tick before the first boundary gets a span from 0 to
    // that boundary.
    const auto none = phraseAround ({}, 500, 1920);
    EXPECT_EQ (none.start, 0);
    EXPECT_EQ (none.end, 1920);
    const auto late = phraseAround ({ 1000 }, 500, 1920);
    EXPECT_EQ (late.start, 0);
    EXPECT_EQ (late.end, 1000);
}
} // namespace
} // namespace quorelle
