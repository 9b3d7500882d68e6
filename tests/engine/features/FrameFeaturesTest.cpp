/*
 * Builds test audio from fixtures, then drives it through the whole feature path: spectra, then
 * the harmonic/percussive split, then a tuning offset read from that split, and finally per-frame
 * features. Each test then checks one feature: chroma, bass chroma, register bands, onset strength
 * and timing, the spectral-peak helpers, and how often cancellation is polled.
 */
#include "engine/features/FrameFeatures.h"
#include "engine/features/SpectralPeaks.h"
#include "engine/features/Tuning.h"
#include "support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace quorelle
{
namespace
{
std::vector<FeatureFrame> featuresOf (const test::Pcm& pcm)
{
    // The duration is the sample count over the rate. For example, 3 s at 22050 Hz is 66150
    // samples / 22050 = 3.0.
    const auto seconds = pcm.frames() / pcm.rate;
    const auto frames = computeSpectra (pcm.channels[0], seconds, {});
    const auto split = splitHarmonicPercussive (frames, {});
    // The tuning offset is estimated from the split and then handed to frameFeatures, so the
    // chroma is measured against the detected tuning.
    return frameFeatures (frames, split, tuningOffsetSemitones (split, frames.frameCount));
}

// `field` is a pointer to a 12-element array member of FeatureFrame. The arrays are added up pitch
// class by pitch class over all frames.
template <typename Field>
std::array<double, 12> summed (const std::vector<FeatureFrame>& features, Field field)
{
    std::array<double, 12> total {};
    for (const auto& frame : features)
        for (std::size_t k = 0; k < 12; ++k)
            total[k] += (frame.*field)[k];
    return total;
}

std::vector<int> strongestThree (const std::array<double, 12>& values)
{
    std::vector<int> order (12);
    std::iota (order.begin(), order.end(), 0);
    // The sort is stable and descending, so equal values keep the lower index ahead.
    std::stable_sort (order.begin(), order.end(),
                      [&values] (int a, int b)
                      { return values[static_cast<std::size_t> (a)] > values[static_cast<std::size_t> (b)]; });
    order.resize (3);
    // The three winners are re-sorted by index so the result can be compared with {0, 4, 7}
    // whatever their relative strength.
    std::sort (order.begin(), order.end());
    return order;
}

TEST (FrameFeatures, AChordOfCEGLightsUpItsThreePitchClasses)
{
    auto pcm = test::silence (22050.0, 1, 3.0);
    // These three tones are expected to land on pitch classes 0, 4 and 7.
    for (const auto hz : { 261.63, 329.63, 392.0 })
        test::addSine (pcm, hz, 0.2f);
    const auto chroma = summed (featuresOf (pcm), &FeatureFrame::chroma);
    EXPECT_EQ (strongestThree (chroma), (std::vector<int> { 0, 4, 7 }));
}

TEST (FrameFeatures, ALowAWithHarmonicsIsTheBassPitch)
{
    // A pure 55 Hz sine can fall between bins; its harmonics pin it.
    auto pcm = test::silence (22050.0, 1, 3.0);
    // Partials sit at 55·m Hz for m = 1..5, with amplitude 0.3/m; for example m = 3 is 165 Hz at
    // 0.1.
    for (int m = 1; m <= 5; ++m)
        test::addSine (pcm, 55.0 * m, 0.3f / m);
    const auto features = featuresOf (pcm);
    int framesOnA = 0;
    // The first and last 8 frames are skipped, so exactly size − 16 frames are checked.
    for (std::size_t i = 8; i + 8 < features.size(); ++i)
    {
        const auto& bass = features[i].bassChroma;
        // Each interior frame must have exactly one nonzero bass pitch class.
        EXPECT_EQ (std::count_if (bass.begin(), bass.end(), [] (float v) { return v != 0.0f; }), 1) << i;
        framesOnA += bass[9] > 0.0f ? 1 : 0;
        EXPECT_GT (features[i].clarity, 0.0f);
    }
    // Every checked frame must have its single bass class on index 9.
    EXPECT_EQ (framesOnA, static_cast<int> (features.size()) - 16);
}

TEST (FrameFeatures, RegisterBandsAreSevenSemitonesFromMidi24)
{
    // A 440 Hz tone is MIDI 69: band (69 - 24) / 7 = 6.
    const auto bands = summed (featuresOf (test::sine (440.0, 2.0, 22050.0)), &FeatureFrame::registerBands);
    EXPECT_EQ (std::max_element (bands.begin(), bands.end()) - bands.begin(), 6);
}

TEST (FrameFeatures, OnsetsMarkTheClicksAndTimesFollowTheHop)
{
    // 120 BPM at hop 512: a click every 21.5 frames.
    const auto features = featuresOf (test::clickTrack (120.0, 4.0, 22050.0));
    // 4 s at 22050 Hz is 88200 samples, or about 172.3 hops of 512; the expected frame count is
    // 173.
    ASSERT_EQ (features.size(), 173u);
    // A frame's time is its index × hop / rate: 10 × 512 / 22050 ≈ 0.2322 s.
    EXPECT_DOUBLE_EQ (features[10].time, 10 * 512 / 22050.0);
    for (const auto beat : { 2, 3, 5 })
    {
        // At 120 BPM the clicks are 0.5 s apart. Beat 2 → 1.0 × 22050 / 512 ≈ 43.07, which
        // truncates to frame 43; beat 3 → 64, beat 5 → 107.
        const auto centre = static_cast<int> (beat * 0.5 * 22050.0 / 512);
        // The strongest onset near a beat lies within a frame window of it...
        float near = 0.0f;
        // The window reaches 8 frames before the centre but only 1 after it.
        for (int i = centre - 8; i <= centre + 1; ++i)
            near = std::max (near, features[static_cast<std::size_t> (i)].onset);
        // ... and between beats there is none.
        const auto between = features[static_cast<std::size_t> (centre + 8)].onset;
        EXPECT_GT (near, 0.5f) << beat;
        EXPECT_LT (between, 0.05f * near) << beat;
        float nearLow = 0.0f;
        for (int i = centre - 8; i <= centre + 1; ++i)
            nearLow = std::max (nearLow, features[static_cast<std::size_t> (i)].lowOnset);
        EXPECT_GT (nearLow, 0.0f) << beat;
    }
}

TEST (SpectralPeaks, PeakNearAFrequencyWeighsItsNeighbours)
{
    std::vector<float> row (spectrumBins, 0.0f);
    row[100] = 1.0f;
    row[101] = 4.0f;
    // Bin 100 holds 1 and its neighbour bin 101 holds 4. Asking at bin 100's frequency yields 0.55
    // × 4 = 2.2.
    EXPECT_DOUBLE_EQ (peakMagnitudeNear (binFrequencyHz (100), row.data()), 0.55 * 4.0f);
    EXPECT_DOUBLE_EQ (peakMagnitudeNear (binFrequencyHz (101), row.data()), 4.0);
    // Asking at a fractional bin 0.4 near the bottom, or at the top bin 1023, yields 0.
    EXPECT_EQ (peakMagnitudeNear (binFrequencyHz (0.4), row.data()), 0.0);
    EXPECT_EQ (peakMagnitudeNear (binFrequencyHz (1023), row.data()), 0.0);
    // Equal neighbours (1, 2, 1) give offset 0. A stronger right neighbour pulls the offset above
    // 0.3 toward it.
    EXPECT_DOUBLE_EQ (peakBinOffset (1.0f, 2.0f, 1.0f), 0.0);
    EXPECT_GT (peakBinOffset (1.0f, 2.0f, 1.9f), 0.3);
}

TEST (FrameFeatures, CancelIsPolledAtEvery8thFrame)
{
    const auto pcm = test::sine (440.0, 1.0, 22050.0);
    const auto frames = computeSpectra (pcm.channels[0], 1.0, {}); // 44 frames
    const auto split = splitHarmonicPercussive (frames, {});
    int polls = 0;
    // A 44-frame input is polled at frames 0, 8, …, 40, which is six polls. The callback would say
    // cancel only on a seventh poll, so nothing throws.
    EXPECT_NO_THROW (frameFeatures (frames, split, 0.0, [&polls] { return ++polls > 6; }));
    EXPECT_EQ (polls, 6); // frames 0, 8, ..., 40
    polls = 0;
    // Cancel is returned on the second poll. The call throws std::runtime_error and polls no
    // further.
    EXPECT_THROW (frameFeatures (frames, split, 0.0, [&polls] { return ++polls == 2; }), std::runtime_error);
    EXPECT_EQ (polls, 2);
}
} // namespace
} // namespace quorelle
