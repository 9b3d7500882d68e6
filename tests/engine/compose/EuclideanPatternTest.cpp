#include "engine/compose/EuclideanPattern.h"

#include <gtest/gtest.h>

#include <string>

namespace quorelle
{
namespace
{
std::string drawn (const std::vector<bool>& pattern)
{
    std::string text;
    for (const bool on : pattern)
        text += on ? 'x' : '.';
    return text;
}

struct PatternCase
{
    int pulses;
    int steps;
    int rotation;
    const char* expected;
};

class EuclideanPatterns : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P (EuclideanPatterns, SpreadsPulsesAndLandsTheFirstOnTheRotation)
{
    const auto& c = GetParam();
    EXPECT_EQ (drawn (euclideanPattern (c.pulses, c.steps, c.rotation)), c.expected);
}

INSTANTIATE_TEST_SUITE_P (
    Table, EuclideanPatterns,
    ::testing::Values (PatternCase { 5, 16, 0, "x..x..x..x..x..." }, // the anchor's pulses of family 0
                       PatternCase { 5, 16, 3, "...x..x..x..x..x" },
                       PatternCase { 6, 16, 0, "x..x.x..x..x.x.." }, // support, family 0
                       PatternCase { 2, 16, 5, ".....x.......x.." }, // accent: first onset on step 5
                       PatternCase { 3, 8, 0, "x..x.x.." }, PatternCase { 3, 8, 1, ".x..x.x." },
                       PatternCase { 3, 8, 9, ".x..x.x." },  // rotations wrap round the steps
                       PatternCase { 3, 8, -1, "..x.x..x" }, // and negative ones from the end
                       PatternCase { 0, 4, 2, "...." }, PatternCase { -3, 4, 0, "...." },
                       PatternCase { 4, 4, 1, "xxxx" }, PatternCase { 9, 4, 0, "xxxx" }, // pulses held to the steps
                       PatternCase { 1, 0, 0, "x" },                                     // at least one step
                       PatternCase { 1, 1, 7, "x" }, PatternCase { 11, 16, 0, "xx.xx.xx.xx.xxx." }));
} // namespace
} // namespace quorelle
