/*
 * Checks scaleIntervals, which returns a scale's semitone list, and isScaleTone, which tests an
 * interval from 0 to 11. Scales 1 to 9 admit exactly their listed intervals. Scale 0 and values
 * out of range list the natural minor but admit all twelve intervals.
 */
#include "engine/compose/ScaleTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorelle
{
namespace
{
struct ScaleCase
{
    int scale;
    std::vector<int> intervals;
};

// Scale 9 lists only 0 and 7, scale 8 lists five tones, and the rest list seven.
const ScaleCase scaleCases[] = {
    { 1, { 0, 2, 4, 5, 7, 9, 11 } }, { 2, { 0, 2, 3, 5, 7, 8, 10 } }, { 3, { 0, 2, 3, 5, 7, 9, 10 } },
    { 4, { 0, 1, 3, 5, 7, 8, 10 } }, { 5, { 0, 2, 3, 5, 7, 8, 11 } }, { 6, { 0, 2, 4, 5, 7, 9, 10 } },
    { 7, { 0, 2, 4, 6, 7, 9, 11 } }, { 8, { 0, 3, 5, 7, 10 } },       { 9, { 0, 7 } },
};

TEST (ScaleTables, ListEveryForcedScaleAndAdmitExactlyItsTones)
{
    for (const auto& c : scaleCases)
    {
        EXPECT_EQ (scaleIntervals (c.scale), c.intervals) << "scale " << c.scale;
        for (int interval = 0; interval < 12; ++interval)
        {
            const bool listed = std::find (c.intervals.begin(), c.intervals.end(), interval) != c.intervals.end();
            EXPECT_EQ (isScaleTone (interval, c.scale), listed) << "scale " << c.scale << " interval " << interval;
        }
    }
}

TEST (ScaleTables, AutoAndOutOfRangeEnforceNothingButListTheMinorScale)
{
    const std::vector<int> minor { 0, 2, 3, 5, 7, 8, 10 };
    for (const int scale : { 0, -1, 10, 1000 })
    {
        EXPECT_EQ (scaleIntervals (scale), minor) << scale;
        for (int interval = 0; interval < 12; ++interval)
            EXPECT_TRUE (isScaleTone (interval, scale)) << scale << " " << interval;
    }
}

TEST (ScaleTables, GiveCallersTheirOwnCopy)
{
    // The returned vector belongs to the caller: pushing 3 onto it leaves scale 9's list and
    // isScaleTone unchanged.
    auto copy = scaleIntervals (9);
    copy.push_back (3);
    EXPECT_EQ (scaleIntervals (9), (std::vector<int> { 0, 7 }));
    EXPECT_FALSE (isScaleTone (3, 9));
}

} // namespace
} // namespace quorelle
