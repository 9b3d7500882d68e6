#include "engine/features/FramePlacement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
FeatureFrame frameAt (double seconds)
{
    FeatureFrame frame;
    frame.time = seconds;
    return frame;
}

TEST (FramePlacement, PlacesEvidenceWhereTheWindowsOnsetPeaksAtEveryHop)
{
    // Half a window to the centre, then a quarter window less half a hop.
    const struct
    {
        double durationSeconds;
        int delaySamples;
    } cases[] = {
        { 10.0, 2816 },  // hop 512
        { 90.0, 2816 },  // still 512
        { 90.1, 2560 },  // hop 1024
        { 180.0, 2560 }, // still 1024
        { 180.1, 2048 }, // hop 2048: the centre itself
        { 360.0, 2048 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.durationSeconds);
        EXPECT_DOUBLE_EQ (frameEvidenceSeconds (frameAt (1.0), c.durationSeconds), 1.0 + c.delaySamples / 22050.0);
    }
}

TEST (FramePlacement, LandsAtMostAtTheEndAndLeavesFramesOutsideTheFileAlone)
{
    EXPECT_EQ (frameEvidenceSeconds (frameAt (1.95), 2.0), 2.0);
    EXPECT_EQ (frameEvidenceSeconds (frameAt (2.0), 2.0), 2.0);
    EXPECT_EQ (frameEvidenceSeconds (frameAt (0.0), 2.0), 2816 / 22050.0);
    // Only a damaged or hand-made record starts outside its file: the checks
    // after the placement see its own time.
    EXPECT_EQ (frameEvidenceSeconds (frameAt (30.0), 2.0), 30.0);
    EXPECT_EQ (frameEvidenceSeconds (frameAt (-0.05), 2.0), -0.05);
    EXPECT_TRUE (std::isnan (frameEvidenceSeconds (frameAt (std::nan ("")), 2.0)));
}

} // namespace
} // namespace quorelle
