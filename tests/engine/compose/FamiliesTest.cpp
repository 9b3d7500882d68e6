/*
 * Pins the per-family trait table, the rhythm periods chosen by feel, and the mapping from seed to
 * family. Families are numbered 0 to 4. Indices outside a table are expected to throw
 * std::out_of_range rather than wrap or clamp.
 */
#include "engine/compose/Families.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorelle
{
namespace
{
TEST (Families, HoldTheFiveColumns)
{
    // Each array is one trait column, indexed by family.
    const std::int64_t periods[] = { 720, 1200, 1920, 480, 2400 };
    const int phraseBars[] = { 4, 3, 8, 2, 5 };
    const int registerOffsets[] = { 0, 10, -9, 6, -5 };
    const int gates[] = { 560, 840, 1260, 340, 1040 };
    const int pulsesA[] = { 5, 7, 3, 6, 4 };
    const int pulsesB[] = { 6, 5, 5, 4, 7 };
    const std::array<int, 8> motifs[] = { { 0, 4, 2, 4, 0, 5, 4, 2 },
                                          { 0, 2, 4, 6, 4, 2, 1, 0 },
                                          { 4, 2, 0, 2, 5, 4, 2, 0 },
                                          { 0, 4, 0, 5, 0, 6, 4, 2 },
                                          { 0, 1, 4, 3, 2, 5, 4, 0 } };
    for (int f = 0; f < familyCount; ++f)
    {
        const auto& traits = familyTraits (f);
        const auto i = static_cast<std::size_t> (f);
        EXPECT_EQ (traits.rhythmPeriodTicks, periods[i]) << f;
        EXPECT_EQ (traits.phraseBars, phraseBars[i]) << f;
        EXPECT_EQ (traits.registerOffsetSemitones, registerOffsets[i]) << f;
        EXPECT_EQ (traits.gatePermille, gates[i]) << f;
        EXPECT_EQ (traits.euclideanPulsesA, pulsesA[i]) << f;
        EXPECT_EQ (traits.euclideanPulsesB, pulsesB[i]) << f;
        EXPECT_EQ (traits.motifDegrees, motifs[i]) << f;
    }
    // Both sides of the range must throw.
    EXPECT_THROW (familyTraits (5), std::out_of_range);
    EXPECT_THROW (familyTraits (-1), std::out_of_range);
}

TEST (Families, FeelPeriodsByFamily)
{
    // Rows are feels 1 to 4 and columns are families; a feel's period can differ from the family's
    // own rhythmPeriodTicks.
    const std::int64_t rows[4][5] = {
        { 240, 240, 480, 240, 480 },    // Euclidean
        { 720, 1200, 1440, 720, 1200 }, // Polyrhythm 3:4
        { 480, 720, 960, 480, 720 },    // Syncopated 16th
        { 320, 640, 1280, 320, 960 },   // Triplet / Halftime
    };
    for (int feel = 1; feel <= 4; ++feel)
        for (int f = 0; f < familyCount; ++f)
            EXPECT_EQ (feelRhythmPeriodTicks (feel, f), rows[feel - 1][f]) << feel << " " << f;
    EXPECT_THROW (feelRhythmPeriodTicks (0, 0), std::out_of_range); // Follow Source has no row
}

TEST (Families, FollowTheSeedCountingZeroAsOne)
{
    // Every case fits (seed − 1) mod 5 once 0 is counted as 1. For the largest seed, (2^64 − 2)
    // mod 5 = 4.
    const std::pair<std::uint64_t, int> cases[] = {
        { 0, 0 }, { 1, 0 }, { 2, 1 }, { 5, 4 }, { 6, 0 }, { 7, 1 }, { 0xffffffffffffffffULL, 4 },
    };
    for (const auto& [seed, family] : cases)
        EXPECT_EQ (familyForSeed (seed), family) << seed;
}
} // namespace
} // namespace quorelle
