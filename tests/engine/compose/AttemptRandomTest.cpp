/*
 * Pins the random source used by composition attempts. It checks how each attempt's seed is
 * derived from the base seed, that draws follow the standard 64-bit Mersenne Twister sequence, and
 * that one uniform value costs exactly one draw.
 */
#include "engine/compose/AttemptRandom.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
TEST (AttemptRandom, SeedsEachAttemptOneGoldenRatioStepFurther)
{
    // Attempt 0 keeps the base seed unchanged, and each later attempt adds the same constant once
    // more.
    EXPECT_EQ (attemptSeed (1, 0), 1u);
    EXPECT_EQ (attemptSeed (1, 1), 1u + 0x9e3779b97f4a7c15ULL);
    EXPECT_EQ (attemptSeed (0xffffffffffffffffULL, 2), 0x3c6ef372fe94f829ULL); // modulo 2^64
}

TEST (AttemptRandom, IsTheStandardMersenneTwister)
{
    // The standard's check: the 10000th output of the default seed 5489.
    AttemptRandom random (5489);
    std::uint64_t last = 0;
    for (int i = 0; i < 10000; ++i)
        last = random.next();
    EXPECT_EQ (last, 9981545732273789042ULL);
    EXPECT_EQ (random.draws(), 10000u);
}

TEST (AttemptRandom, DrawsUniformValuesOnAMillionthGrid)
{
    AttemptRandom raw (77);
    AttemptRandom uniform (77);
    for (int i = 0; i < 100; ++i)
    {
        // The expected value reduces a raw draw to 0..999999 and divides by a million, so the
        // result lies in [0, 1) on steps of one millionth.
        const auto expected = static_cast<double> (raw.next() % 1000000) / 1000000.0;
        const double u = uniform.uniform();
        ASSERT_EQ (u, expected);
        ASSERT_GE (u, 0.0);
        ASSERT_LT (u, 1.0);
    }
    EXPECT_EQ (uniform.draws(), 100u) << "a uniform value is one draw";
}
} // namespace
} // namespace quorelle
