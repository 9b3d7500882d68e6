/*
 * Tests how onset evidence on long-hop frames (hops 1024 and 2048) maps back to seconds.
 * framesCarrying spreads hits that sit at fractional frame positions into per-frame values.
 * onsetEvidenceSeconds reads back one place per frame, and onsetEvidenceOf the weighted pieces.
 * carryShortHopHits moves short-hop onset values onto long-hop frames. The tests check that
 * strength is kept, that each hit is read back at its own place (or where the short hop would put
 * it), that order holds when hits crowd, and that at the short hop nothing is changed.
 */
#include "engine/features/HitPlacement.h"

#include "engine/features/FramePlacement.h"
#include "engine/features/Spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace quorelle
{
namespace
{
constexpr double rateHz = 22050.0;
// This is the short hop's length in seconds, and also the distance each evidence piece is expected
// to reach from its hit.
constexpr double shortHopSeconds = shortHopSamples / rateHz;

// The durations 120 s and 240 s fall in the ranges that the placement tests tie to hops 1024 and
// 2048.
struct LongHop
{
    int hop;
    double durationSeconds;
};

constexpr LongHop longHops[] = { { 1024, 120.0 }, { 2048, 240.0 } };

// Frame i is given time i × hop / rate and carries onsets[i].
std::vector<FeatureFrame> framesOf (const std::vector<float>& onsets, int hop)
{
    std::vector<FeatureFrame> frames (onsets.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        frames[i].time = static_cast<double> (i) * hop / rateHz;
        frames[i].onset = onsets[i];
    }
    return frames;
}

// Where a hit at `frame` (in frames of the hop) lies in seconds.
double secondsOf (double frame, const LongHop& at)
{
    // A default frame's evidence position serves as the origin. Each frame of the hop then adds
    // hop / rate seconds.
    FeatureFrame first;
    // For example, frame 10.5 at hop 2048 lies 10.5 × 2048 / 22050 ≈ 0.975 s after the origin.
    return frameEvidenceSeconds (first, at.durationSeconds) + frame * at.hop / rateHz;
}

double sum (const std::vector<float>& values)
{
    return std::accumulate (values.begin(), values.end(), 0.0);
}

TEST (HitPlacement, AHitIsReadBackWhereItLiesAnywhereInItsFrame)
{
    // The hits sit at whole, quarter, half and late fractions of a frame, including frame 0
    // itself.
    const OnsetHit hits[] = { { 10.0, 0.5 }, { 10.25, 0.5 }, { 10.5, 1.0 }, { 10.9, 2.0 }, { 0.0, 1.0 }, { 0.6, 1.0 } };
    for (const auto& at : longHops)
        for (const auto& hit : hits)
        {
            SCOPED_TRACE (testing::Message() << "hop " << at.hop << ", hit at frame " << hit.frame);
            // 40 frames leave plenty of room after frame 10.9.
            const auto values = framesCarrying ({ hit }, 40);
            EXPECT_NEAR (sum (values), hit.strength, 1e-6);
            const auto frames = framesOf (values, at.hop);
            const auto seconds = onsetEvidenceSeconds (frames, at.durationSeconds, &FeatureFrame::onset);
            for (std::size_t i = 0; i < frames.size(); ++i)
            {
                if (frames[i].onset > 0.0f)
                {
                    // Every frame that carries part of the hit must report the hit's own place,
                    // within a thousandth of a hop.
                    EXPECT_NEAR (seconds[i], secondsOf (hit.frame, at), 1e-3 * at.hop / rateHz) << "frame " << i;
                }
            }

            // Its evidence is spread a short hop either side of its place, all of it kept.
            const auto evidence = onsetEvidenceOf (frames, at.durationSeconds, &FeatureFrame::onset);
            // The total weight, its first moment and the largest distance from the weighted centre
            // are gathered to check how the pieces spread.
            double weight = 0.0, moment = 0.0, spread = 0.0;
            for (const auto& piece : evidence)
            {
                weight += piece.strength;
                moment += piece.strength * piece.seconds;
            }
            for (const auto& piece : evidence)
                spread = std::max (spread, std::abs (piece.seconds - moment / weight));
            EXPECT_NEAR (weight, hit.strength, 1e-6);
            EXPECT_NEAR (moment / weight, secondsOf (hit.frame, at), 1e-3 * at.hop / rateHz);
            // The farthest piece must sit one short hop from the centre.
            EXPECT_NEAR (spread, shortHopSeconds, 1e-3 * at.hop / rateHz);
        }
}

// Hits a steady distance apart, each at its own fraction of a frame.
std::vector<OnsetHit> hitsEvery (double frames, int count)
{
    std::vector<OnsetHit> hits;
    for (int k = 0; k < count; ++k)
        hits.push_back ({ 2.0 + k * frames + 0.1 * (k % 3) + 0.03 * (k % 7), 0.2 + 0.3 * (k % 4) });
    return hits;
}

TEST (HitPlacement, HitsKeepTheirStrengthAndOrderAndStayNearTheirPlaceWhenCrowded)
{
    const struct
    {
        double apart; // frames
        // Both values are in frames; `within` is scaled by the hop's seconds at the check.
        double within;
    } cases[] = {
        { 2.3, 1e-3 }, // two frames or more apart: every hit has the frames it needs
        { 1.6, 1.0 },  // crowded: a hit may have to move, within a frame
        { 1.1, 1.0 },
        { 0.45, 1.0 }, // several hits a frame
    };
    const LongHop at { 2048, 240.0 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "hits " << c.apart << " frames apart");
        const auto hits = hitsEvery (c.apart, 60);
        // The frame count reaches 4 frames past the last hit's whole frame, leaving frames after
        // it.
        const auto values = framesCarrying (hits, static_cast<int> (hits.back().frame) + 4);
        double strength = 0.0;
        for (const auto& hit : hits)
            strength += hit.strength;
        // The tolerance is looser here because 60 strengths are summed.
        EXPECT_NEAR (sum (values), strength, 1e-4);

        const auto frames = framesOf (values, at.hop);
        const auto seconds = onsetEvidenceSeconds (frames, at.durationSeconds, &FeatureFrame::onset);
        for (std::size_t i = 0; i < frames.size(); ++i)
        {
            // Frames without a value carry no place of their own, so they are not checked.
            if (! (frames[i].onset > 0.0f))
                continue;
            // The place is compared with the nearest hit, since a crowded hit may have been moved
            // toward a neighbour.
            double nearest = 1e9;
            for (const auto& hit : hits)
                nearest = std::min (nearest, std::abs (seconds[i] - secondsOf (hit.frame, at)));
            EXPECT_LE (nearest, c.within * at.hop / rateHz) << "frame " << i;
            if (i > 0)
            {
                // Places must never go backwards from frame to frame.
                EXPECT_GE (seconds[i], seconds[i - 1]) << "frame " << i;
            }
        }
    }
}

// Short-hop values of rises out of silence: each rise at the short-hop frames
// [first, first + shape.size()).
struct ShortHopRise
{
    std::size_t first;
    std::vector<float> shape;
};

// Each rise is written into a zero-filled array; where rises overlap, the later one wins.
std::vector<float> shortHopValues (const std::vector<ShortHopRise>& rises, std::size_t count)
{
    std::vector<float> values (count, 0.0f);
    for (const auto& rise : rises)
        for (std::size_t j = 0; j < rise.shape.size(); ++j)
            values[rise.first + j] = rise.shape[j];
    return values;
}

// Where the short hop places the evidence of `values[first, end)`: their
// weighted centre, in seconds.
double shortHopPlace (const std::vector<float>& values, std::size_t first, std::size_t end)
{
    double weight = 0.0, moment = 0.0;
    for (auto j = first; j < end; ++j)
    {
        FeatureFrame frame;
        frame.time = static_cast<double> (j) * shortHopSeconds;
        weight += values[j];
        moment += values[j] * frameEvidenceSeconds (frame, 60.0);
    }
    return moment / weight;
}

TEST (HitPlacement, ALongHopPlacesAHitWhereTheShortHopPlacesIt)
{
    // One rise split by a deep dip (under half its smaller peak) is two hits;
    // a shallow dip leaves it one. The hits lie two long frames apart or more.
    const std::vector<float> deepDip { 0.2f,  1.0f,  0.3f,  0.02f, 0.02f, 0.02f, 0.02f,
                                       0.02f, 0.02f, 0.02f, 0.02f, 0.4f,  0.8f,  0.1f };
    const auto values =
        shortHopValues ({ { 40, deepDip }, { 120, { 0.5f, 1.0f, 0.6f, 0.7f, 0.2f } }, { 201, { 0.3f } } }, 400);
    const struct
    {
        std::size_t first, end;
    } hits[] = { { 40, 43 }, { 43, 54 }, { 120, 125 }, { 201, 202 } };
    for (const auto& at : longHops)
    {
        SCOPED_TRACE (testing::Message() << "hop " << at.hop);
        const auto count = static_cast<int> (400 * shortHopSamples / at.hop);
        std::vector<FeatureFrame> frames (static_cast<std::size_t> (count));
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i].time = static_cast<double> (i) * at.hop / rateHz;
        // No low-band values are given, and the last check expects lowOnset to stay zero.
        carryShortHopHits (frames, at.hop, values, {});

        const auto seconds = onsetEvidenceSeconds (frames, at.durationSeconds, &FeatureFrame::onset);
        std::vector<double> placed;
        // Neighbouring frames that report the same seconds are merged into one placed hit.
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].onset > 0.0f && (placed.empty() || seconds[i] != placed.back()))
                placed.push_back (seconds[i]);
        // Four hits are expected: the two halves of the deep dip, the shallow rise and the single
        // frame at 201.
        ASSERT_EQ (placed.size(), std::size (hits));
        for (std::size_t k = 0; k < placed.size(); ++k)
            EXPECT_NEAR (placed[k], shortHopPlace (values, hits[k].first, hits[k].end), 1e-3 * at.hop / rateHz)
                << "hit " << k;
        for (const auto& frame : frames)
            EXPECT_EQ (frame.lowOnset, 0.0f);
    }
}

TEST (HitPlacement, TheShortHopKeepsEveryFramesOwnValueAndPlace)
{
    std::vector<FeatureFrame> frames (6);
    const float onsets[] = { 0.0f, 0.4f, 0.6f, 0.0f, 0.3f, 0.3f };
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        frames[i].time = static_cast<double> (i) * shortHopSeconds;
        frames[i].onset = onsets[i];
    }
    const auto kept = frames;
    // At the short hop itself, the extra short-hop values passed in must not change any frame.
    carryShortHopHits (frames, shortHopSamples, { 1.0f, 1.0f }, { 1.0f });
    const auto seconds = onsetEvidenceSeconds (frames, 90.0, &FeatureFrame::onset);
    const auto evidence = onsetEvidenceOf (frames, 90.0, &FeatureFrame::onset);
    // There is one evidence piece per frame, including the frames whose onset is 0.
    ASSERT_EQ (evidence.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        EXPECT_EQ (frames[i].onset, kept[i].onset);
        // Each frame's evidence stays at its own frame position.
        EXPECT_EQ (seconds[i], frameEvidenceSeconds (frames[i], 90.0));
        EXPECT_EQ (evidence[i].seconds, seconds[i]);
        EXPECT_EQ (evidence[i].strength, onsets[i]);
    }
}

} // namespace
} // namespace quorelle
