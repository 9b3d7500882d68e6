/*
 * Tests of the frame analysis: how the hop follows the duration, how many frames a signal yields,
 * which bins a spectrum keeps, and what the centroid, flatness and high-band flux read for known
 * signals. Each test feeds a plain signal through computeSpectra or its helpers and checks exact
 * or near values. Cancellation is checked by counting polls until the callback asks to stop.
 */
#include "engine/features/Spectra.h"
#include "support/AudioFixtures.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
std::vector<float> sineAt22050 (double hz, double seconds, float amplitude = 0.5f)
{
    return test::sine (hz, seconds, 22050.0, amplitude).channels[0];
}

TEST (Spectra, TheHopGrowsWithTheDuration)
{
    struct Case
    {
        double seconds;
        int hop;
    };
    // The hop doubles just past 90 s and again just past 180 s; each boundary itself keeps the
    // smaller hop.
    for (const auto& c : { Case { 1.0, 512 }, Case { 90.0, 512 }, Case { 90.1, 1024 }, Case { 180.0, 1024 },
                           Case { 180.1, 2048 }, Case { 360.0, 2048 } })
        EXPECT_EQ (analysisHopSamples (c.seconds), c.hop) << c.seconds;
}

TEST (Spectra, FrameCountsRoundUpAndNeverPass3876)
{
    // The count is the samples over the hop rounded up, and never less than one, so an empty
    // signal still gives a frame.
    EXPECT_EQ (analysisFrameCount (0, 512), 1);
    EXPECT_EQ (analysisFrameCount (100, 512), 1);
    EXPECT_EQ (analysisFrameCount (512, 512), 1);
    EXPECT_EQ (analysisFrameCount (513, 512), 2);
    for (const auto seconds : { 90.0, 180.0, 360.0 })
    {
        const auto samples = static_cast<std::size_t> (seconds * 22050.0);
        // Doubling the hop with the duration keeps the count fixed: 90 s at 22050 Hz is 1,984,500
        // samples, and 1,984,500 / 512 rounds up to 3876.
        EXPECT_EQ (analysisFrameCount (samples, analysisHopSamples (seconds)), 3876) << seconds;
    }
}

TEST (Spectra, AShortSignalGivesOneZeroPaddedFrame)
{
    const std::vector<float> mono (100, 0.5f);
    const auto frames = computeSpectra (mono, 100.0 / 22050.0, {});
    ASSERT_EQ (frames.frameCount, 1);
    EXPECT_EQ (frames.hop, 512);
    // The RMS spreads the 100 samples of 0.5 over all 4096 points of the frame, so the padding
    // counts as zeros.
    EXPECT_FLOAT_EQ (frames.rms[0], static_cast<float> (std::sqrt (100 * 0.25 / 4096.0)));
}

// Bin 1023 is the last bin kept and holds its magnitude like bins 2..1022:
// the harmonic-percussive split then sees it as a real neighbour of bin 1022.
TEST (Spectra, KeepsBins2To1023AndClearsBins0And1)
{
    const auto hz = binFrequencyHz (1023);
    const auto mono = sineAt22050 (hz, 0.5);
    const auto frames = computeSpectra (mono, 0.5, {});
    const auto* row = frames.row (2);

    // Frame 2 is rebuilt by hand from sample 2 × 512 with a Hann window. JUCE's magnitude
    // transform needs a buffer twice the FFT size, and the bins are compared exactly.
    std::vector<float> buffer (2 * fftPoints, 0.0f);
    for (int j = 0; j < fftPoints; ++j)
        buffer[static_cast<std::size_t> (j)] =
            static_cast<float> (mono[static_cast<std::size_t> (2 * 512 + j)] *
                                (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / (fftPoints - 1))));
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (buffer.data());

    EXPECT_EQ (row[0], 0.0f);
    EXPECT_EQ (row[1], 0.0f);
    EXPECT_EQ (row[1023], buffer[1023]);
    EXPECT_EQ (row[1022], buffer[1022]);
    // The sine lands on bin 1023, so a large magnitude there shows that bin is kept, not cleared.
    EXPECT_GT (row[1023], 100.0f);
}

TEST (Spectra, BrightnessAndNoisinessFollowTheSignal)
{
    const auto tone = computeSpectra (sineAt22050 (1000.0, 1.0), 1.0, {});
    // The centroid is read in units of 10 kHz: 1000 Hz reads 0.1, and white noise reads near half
    // of 11025 Hz.
    EXPECT_NEAR (tone.centroid[10], 0.1, 0.01);
    EXPECT_LT (tone.flatness[10], 0.05f);

    std::vector<float> noise (22050);
    std::uint64_t state = 12345;
    for (auto& sample : noise)
    {
        // A seeded 64-bit linear congruential generator gives the same noise on every run; its top
        // 53 bits map to [-0.5, 0.5).
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        sample = static_cast<float> (static_cast<double> (state >> 11) * 0x1.0p-53 - 0.5);
    }
    const auto hiss = computeSpectra (noise, 1.0, {});
    EXPECT_GT (hiss.flatness[10], 0.4f);
    EXPECT_NEAR (hiss.centroid[10], 0.5 * 11025.0 / 10000.0, 0.05);
}

TEST (Spectra, HighBandFluxRisesAtAnOnsetOnly)
{
    auto pcm = test::silence (22050.0, 1, 2.0);
    for (int i = 22050; i < 44100; ++i)
        pcm.channels[0][static_cast<std::size_t> (i)] = (i % 3 == 0) ? 0.5f : -0.25f; // bright from 1 s
    const auto frames = computeSpectra (pcm.channels[0], 2.0, {});
    // Frame 40 (0.93 .. 1.11 s) sees the band rise; frame 10 is silent and
    // frame 70 holds the steady sound.
    EXPECT_GT (frames.highFlux[40], 0.0f);
    EXPECT_EQ (frames.highFlux[10], 0.0f);
    EXPECT_LT (frames.highFlux[70], 0.01f * frames.highFlux[40]);
}

TEST (Spectra, CancelIsPolledBeforeEveryFrame)
{
    const auto mono = sineAt22050 (440.0, 1.0);
    int polls = 0;
    // The fifth poll asks to stop, and the count of five shows that no frame polls again after the
    // throw.
    EXPECT_THROW (computeSpectra (mono, 1.0, [&polls] { return ++polls == 5; }), std::runtime_error);
    EXPECT_EQ (polls, 5);
}
} // namespace
} // namespace quorelle
