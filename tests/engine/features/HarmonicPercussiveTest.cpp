/*
 * Checks splitHarmonicPercussive against a brute-force form of its definition: a median over up to
 * nine frames in time gives h, a median over up to nine bins gives p, and each magnitude s is
 * split as h²/(h²+p²)·s and p²/(h²+p²)·s. It also pins the median convention, checks that a steady
 * tone reads as harmonic and clicks as percussive, and counts cancel polls. Finally it checks that
 * the tuning offset follows detuned harmonics and is zero for silence.
 */
#include "engine/features/HarmonicPercussive.h"
#include "engine/features/Spectra.h"
#include "engine/features/Tuning.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace quorelle
{
namespace
{
// The split written straight from its definition, sorting every window.
float referenceMedian (std::vector<float> values)
{
    // For an even size, index size/2 picks the upper of the two middle values.
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

TEST (HarmonicPercussive, MatchesTheDefinitionAtEveryEdgeAndInside)
{
    // Frame counts below nine clip the time window at both ends; 14 also has interior frames.
    for (const auto frameCount : { 1, 3, 9, 14 })
    {
        SCOPED_TRACE (frameCount);
        SpectralFrames frames;
        frames.frameCount = frameCount;
        frames.spectrum.assign (static_cast<std::size_t> (frameCount) * spectrumBins, 0.0f);
        // Seeding with the frame count makes each case repeat exactly.
        std::mt19937_64 random (static_cast<std::uint64_t> (frameCount));
        // Bins 0 and 1 stay zero. Each other bin gets one of 0.5, 1.5, …, 6.5.
        for (int r = 0; r < frameCount; ++r)
            for (int k = 2; k < spectrumBins; ++k)
                // Few distinct values, so ties are common.
                frames.spectrum[static_cast<std::size_t> (r * spectrumBins + k)] =
                    static_cast<float> (random() % 7) + 0.5f;

        const auto split = splitHarmonicPercussive (frames, {});
        double harmonicSum = 0.0;
        double percussiveSum = 0.0;
        for (int r = 0; r < frameCount; ++r)
        {
            const auto* row = frames.row (r);
            // Outside bins 2..1022 the outputs are zero, apart from the percussive bin 1, which is
            // not checked.
            EXPECT_EQ (split.harmonicRow (r)[1], 0.0f);
            EXPECT_EQ (split.harmonicRow (r)[1023], 0.0f);
            EXPECT_EQ (split.percussiveRow (r)[1023], 0.0f);
            for (int k = 2; k <= 1022; ++k)
            {
                std::vector<float> overTime;
                // The time window is clipped to [0, frameCount − 1]. For frameCount 1 it holds a
                // single value.
                for (int j = std::max (r - 4, 0); j <= std::min (r + 4, frameCount - 1); ++j)
                    overTime.push_back (frames.row (j)[k]);
                // Bin 1 holds 0 and bin 1023 its magnitude: both take part.
                const std::vector<float> overBins (row + std::max (k - 4, 1), row + std::min (k + 4, 1023) + 1);
                const double h = referenceMedian (overTime);
                const double p = referenceMedian (overBins);
                const double s = row[k];
                // The 1e-18 keeps d above zero if both medians are zero.
                const auto d = h * h + p * p + 1e-18;
                // ASSERT_EQ demands equal floats. The reference works in double and rounds once,
                // and the split has to produce that same float.
                ASSERT_EQ (split.harmonicRow (r)[k], static_cast<float> (h * h / d * s)) << r << " " << k;
                ASSERT_EQ (split.percussiveRow (r)[k], static_cast<float> (p * p / d * s)) << r << " " << k;
                harmonicSum += split.harmonicRow (r)[k];
                percussiveSum += split.percussiveRow (r)[k];
            }
        }
        // The ratio is the harmonic share of all harmonic plus percussive output in bins 2..1022,
        // over every frame.
        EXPECT_EQ (split.harmonicRatio, harmonicSum / (harmonicSum + percussiveSum));
    }
}

TEST (HarmonicPercussive, MedianOfSamplesTakesTheUpperMiddleForEvenCounts)
{
    std::vector<float> even { 4, 1, 3, 2 };
    // {4, 1, 3, 2} sorts to {1, 2, 3, 4}, and index 2 holds 3.
    EXPECT_EQ (medianOfSamples (even.data(), 4), 3.0f);
    std::vector<float> odd { 5, 1, 4 };
    EXPECT_EQ (medianOfSamples (odd.data(), 3), 4.0f);
    std::vector<float> one { 7 };
    EXPECT_EQ (medianOfSamples (one.data(), 1), 7.0f);
}

SpectralFrames spectraOf (const test::Pcm& pcm)
{
    return computeSpectra (pcm.channels[0], pcm.frames() / pcm.rate, {});
}

TEST (HarmonicPercussive, ASteadyToneIsHarmonicAndClicksArePercussive)
{
    const auto tone = splitHarmonicPercussive (spectraOf (test::sine (440.0, 3.0, 22050.0)), {});
    EXPECT_GT (tone.harmonicRatio, 0.9);
    const auto clicks = splitHarmonicPercussive (spectraOf (test::clickTrack (120.0, 3.0, 22050.0)), {});
    // Clicks only have to fall under 0.6, not near zero.
    EXPECT_LT (clicks.harmonicRatio, 0.6);
}

TEST (HarmonicPercussive, CancelIsPolledAtEvery8thFrame)
{
    const auto frames = spectraOf (test::sine (440.0, 1.0, 22050.0)); // 44 frames
    int polls = 0;
    // 44 frames give polls at 0, 8, …, 40, which is six. The callback would cancel only on a
    // seventh.
    EXPECT_NO_THROW (splitHarmonicPercussive (frames, [&polls] { return ++polls > 6; }));
    EXPECT_EQ (polls, 6); // frames 0, 8, ..., 40
}

TEST (Tuning, ReadsTheOffsetOfATonesHarmonicsFromA440)
{
    struct Case
    {
        double cents;
        double tolerance;
    };
    // Cents and tolerance are compared in semitones, so 25 cents must read as 0.25 ± 0.03.
    for (const auto& c : { Case { 0.0, 0.02 }, Case { 25.0, 0.03 }, Case { -30.0, 0.03 } })
    {
        SCOPED_TRACE (c.cents);
        // 25 cents gives a ratio of about 1.0145, which moves 440 Hz to about 446.4 Hz.
        const auto ratio = std::pow (2.0, c.cents / 1200.0);
        auto pcm = test::silence (22050.0, 1, 3.0);
        for (const auto hz : { 220.0, 440.0, 660.0, 880.0 })
            test::addSine (pcm, hz * ratio, 0.2f);
        const auto frames = spectraOf (pcm);
        const auto split = splitHarmonicPercussive (frames, {});
        EXPECT_NEAR (tuningOffsetSemitones (split, frames.frameCount), c.cents / 100.0, c.tolerance);
    }
}

TEST (Tuning, IsZeroWithoutPeaks)
{
    SpectralFrames frames;
    frames.frameCount = 3;
    frames.spectrum.assign (3 * spectrumBins, 0.0f);
    // With an all-zero spectrum there is no peak to read, and the offset falls back to 0.
    EXPECT_EQ (tuningOffsetSemitones (splitHarmonicPercussive (frames, {}), 3), 0.0);
}
} // namespace
} // namespace quorelle
