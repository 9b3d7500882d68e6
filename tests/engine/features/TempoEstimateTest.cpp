#include "engine/features/TempoEstimate.h"
#include "engine/features/OnsetEnvelope.h"
#include "engine/import/AudioSourceAnalysis.h"
#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

namespace quorelle
{
namespace
{
Source importPcm (const test::Pcm& pcm, double hostBpm)
{
    const test::ScratchFolder folder;
    return importSource (folder.write ("take.wav", test::wavBytes (pcm)), hostBpm, {});
}

std::string refusalOf (const test::Pcm& pcm, double hostBpm)
{
    return test::failureText ([&] { importPcm (pcm, hostBpm); });
}

TEST (TempoEstimate, LaggedCorrelationOfAPeriodicPulseIsOneAtItsPeriod)
{
    std::vector<double> pulse (100, 0.0);
    for (std::size_t i = 0; i < pulse.size(); i += 10)
        pulse[i] = 1.0;
    EXPECT_NEAR (laggedFrameCorrelation (pulse, 10), 1.0, 1e-9);
    EXPECT_EQ (laggedFrameCorrelation (pulse, 5), 0.0);
    EXPECT_EQ (laggedFrameCorrelation (std::vector<double> (50, 0.0), 10), 0.0);
}

// Onset frames of a pulse of `bpm` at `hop`: on every beat a bump two frames
// wide on each side of its exact place, which falls between whole frames as
// the beats of a render do.
std::vector<FeatureFrame> pulseFrames (double bpm, int hop, double seconds)
{
    const auto framesPerSecond = 22050.0 / hop;
    std::vector<FeatureFrame> frames (static_cast<std::size_t> (seconds * framesPerSecond));
    const auto framesPerBeat = framesPerSecond * 60.0 / bpm;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const auto position = static_cast<double> (i) / framesPerBeat;
        const auto framesFromBeat = std::abs (position - std::round (position)) * framesPerBeat;
        const auto bump = static_cast<float> (std::max (1.0 - framesFromBeat / 2.0, 0.0));
        frames[i].time = static_cast<double> (i) / framesPerSecond;
        frames[i].onset = bump;
        frames[i].lowOnset = 0.5f * bump;
    }
    return frames;
}

// A whole lag at hop 512 is a tempo step of about 5 BPM near 120 (117.45 or
// 123.05), at hop 2048 one of about 20 BPM: the estimate has to lie between
// the lags. The lengths take every hop and are no loop of 1..32 bars that
// would snap the estimate.
TEST (TempoEstimate, PulsesReadBetweenWholeLagsAtEveryHop)
{
    const std::pair<int, double> hops[] = { { 512, 73.0 }, { 1024, 151.0 }, { 2048, 271.0 } };
    for (const auto& [hop, seconds] : hops)
        for (const auto bpm : { 120.0, 117.45, 123.0, 97.3, 84.1, 141.7 })
        {
            SCOPED_TRACE (testing::Message() << bpm << " BPM at hop " << hop);
            const auto estimate =
                estimateTempo (tempoPulseOfFrames (pulseFrames (bpm, hop, seconds)), hop, seconds, {});
            EXPECT_NEAR (estimate.bpm, bpm, 0.005 * bpm);
            if (bpm == 120.0)
            {
                EXPECT_NEAR (estimate.bpm, 120.0, 0.3);
            }
        }
}

// The refinement moves only the estimate: the lag search keeps its scores and
// correlations, which the confidence and the host's test are made of.
TEST (TempoEstimate, RefiningKeepsTheScoresOfTheWholeLags)
{
    const auto frames = pulseFrames (120.0, 512, 61.0);
    const auto estimate = estimateTempo (tempoPulseOfFrames (frames), 512, 61.0, {});
    std::vector<double> pulse;
    for (const auto& frame : frames)
        pulse.push_back (frame.onset + 0.6 * frame.lowOnset);
    // 43.07 frames per second: the whole lags around 120 BPM are 21 and 22.
    EXPECT_TRUE (estimate.bestCorrelation == laggedFrameCorrelation (pulse, 21) ||
                 estimate.bestCorrelation == laggedFrameCorrelation (pulse, 22));
    for (const auto lag : { 6, 21, 22, 43, 94 })
        EXPECT_EQ (estimate.correlations[static_cast<std::size_t> (lag)], laggedFrameCorrelation (pulse, lag)) << lag;
    EXPECT_EQ (estimate.correlations.size(), 2u * 47u + 2u);
}

// Rendered clicks through the whole import, at hop 512.
TEST (TempoEstimate, ClickTracksReadWithinHalfAPercent)
{
    for (const auto bpm : { 90.0, 120.0, 150.0, 117.45, 123.0, 97.3 })
    {
        SCOPED_TRACE (bpm);
        const auto source = importPcm (test::clickTrack (bpm, 30.0, 22050.0), 0.0);
        EXPECT_NEAR (source.estimatedTempo, bpm, 0.005 * bpm);
        if (bpm == 120.0)
        {
            EXPECT_NEAR (source.estimatedTempo, 120.0, 0.3);
        }
        EXPECT_EQ (source.hostTempo, 0.0);
        EXPECT_EQ (source.tempo, source.estimatedTempo);
        EXPECT_GT (source.tempoConfidence, 0.3);
        EXPECT_LE (source.tempoConfidence, 0.78);
    }
}

// The first `seconds` of `pcm`.
test::Pcm firstSeconds (const test::Pcm& pcm, double seconds)
{
    auto cut = pcm;
    for (auto& channel : cut.channels)
        channel.resize (static_cast<std::size_t> (std::llround (seconds * pcm.rate)));
    return cut;
}

// Past 90 s the frames lie twice and past 180 s four times as far apart as at
// the short hop: at 2048 samples a beat of 120 BPM is 5.38 frames, between two
// whole lags. The tempo reads its pulse at the short hop whatever the length,
// so the same clicks read the same tempo cut anywhere. (The cuts import at
// once, each on a thread of its own: they are the longest imports of the tests.)
TEST (TempoEstimate, ClickTracksReadTheSameTempoAtEveryLength)
{
    const double lengths[] = { 60.0, 170.0, 200.0, 300.0 };
    for (const auto bpm : { 120.0, 141.7 })
    {
        const auto whole = test::clickTrack (bpm, 300.0, 22050.0);
        std::vector<std::future<double>> readings;
        for (const auto seconds : lengths)
            readings.push_back (std::async (std::launch::async, [&whole, seconds]
                                            { return importPcm (firstSeconds (whole, seconds), 0.0).estimatedTempo; }));
        for (std::size_t k = 0; k < readings.size(); ++k)
            EXPECT_NEAR (readings[k].get(), bpm, 0.005 * bpm) << bpm << " BPM cut at " << lengths[k] << " s";
    }
}

TEST (TempoEstimate, AFourBarLoopOfEightSecondsSnapsToExactly120)
{
    const auto source = importPcm (test::clickTrack (120.0, 8.0, 22050.0), 0.0);
    EXPECT_EQ (source.estimatedTempo, 120.0);
    EXPECT_EQ (source.tempo, 120.0);
    EXPECT_EQ (source.length, 16 * 960);
}

// Clicks on the beats and softer ones between them: eighths, which keep a
// fast beat from reading as half its tempo.
test::Pcm eighthClicks (double bpm, double seconds)
{
    auto pcm = test::clickTrack (bpm, seconds, 22050.0);
    const auto between = test::clickTrack (2.0 * bpm, seconds, 22050.0);
    for (std::size_t i = 0; i < pcm.channels[0].size(); ++i)
        pcm.channels[0][i] += 0.6f * between.channels[0][i];
    return pcm;
}

// Loops of whole bars near the truth that the refined estimate tells apart
// from it: 16 bars in 30 s are 128 BPM, in 24.5 s 156.7; 32 bars in 61 s are
// 125.9. The loop's tempo replaces none of these estimates.
TEST (TempoEstimate, TheLoopTempoMovesNoEstimateItCanTellApart)
{
    const std::pair<double, double> cases[] = { { 125.0, 30.0 }, { 126.0, 30.0 }, { 160.0, 24.5 }, { 123.0, 61.0 } };
    for (const auto& [bpm, seconds] : cases)
    {
        SCOPED_TRACE (testing::Message() << bpm << " BPM over " << seconds << " s");
        const auto source = importPcm (eighthClicks (bpm, seconds), 0.0);
        EXPECT_NEAR (source.estimatedTempo, bpm, 0.005 * bpm);
    }
}

// Within the refinement's spread the loop's tempo wins and is rounded to half a
// BPM; a little beyond it the refined estimate stays.
TEST (TempoEstimate, TheLoopTempoReplacesOnlyAnEstimateWithinTheRefinementsSpread)
{
    struct Case
    {
        double bpm;
        bool snaps;
    };
    // 16 bars in 30 s: 128 BPM.
    for (const auto& c : { Case { 127.7, true }, Case { 128.3, true }, Case { 127.0, false }, Case { 129.0, false } })
    {
        SCOPED_TRACE (c.bpm);
        const auto estimate = estimateTempo (tempoPulseOfFrames (pulseFrames (c.bpm, 512, 30.0)), 512, 30.0, {});
        EXPECT_NEAR (estimate.refinedBpm, c.bpm, 0.001 * c.bpm);
        EXPECT_EQ (estimate.bpm, c.snaps ? 128.0 : estimate.refinedBpm);
    }
}

// The window holds for the loop's tempo as it would be taken, rounded: 16 bars
// in 63.734 s are 60.25 BPM, taken as 60.5, 0.7 % from a beat at 60.076; in
// 54.636 s 70.28, taken as 70.5, 0.6 % from 70.08. Both estimates stay.
TEST (TempoEstimate, TheLoopWindowHoldsForTheRoundedLoopTempo)
{
    const std::pair<double, double> cases[] = { { 60.076, 63.734 }, { 70.08, 54.636 } };
    for (const auto& [bpm, seconds] : cases)
    {
        SCOPED_TRACE (testing::Message() << bpm << " BPM over " << seconds << " s");
        const auto estimate = estimateTempo (tempoPulseOfFrames (pulseFrames (bpm, 512, seconds)), 512, seconds, {});
        EXPECT_NEAR (estimate.refinedBpm, bpm, 0.001 * bpm);
        EXPECT_EQ (estimate.bpm, estimate.refinedBpm);
    }
}

TEST (TempoEstimate, TheCallersTempoWinsAndSetsTheConfidence)
{
    const auto clicks = test::clickTrack (128.0, 20.0, 22050.0);
    const auto agreeing = importPcm (clicks, 128.0);
    EXPECT_EQ (agreeing.tempo, 128.0);
    EXPECT_EQ (agreeing.hostTempo, 128.0);
    EXPECT_GE (agreeing.tempoConfidence, 0.65);

    // The whole lags around 120 BPM read 2.1 % away from it: the refined
    // estimate agrees with a host at 120.
    const auto at120 = importPcm (test::clickTrack (120.0, 20.0, 22050.0), 120.0);
    EXPECT_EQ (at120.tempo, 120.0);
    EXPECT_GE (at120.tempoConfidence, 0.65);

    const auto disagreeing = importPcm (clicks, 100.0);
    EXPECT_EQ (disagreeing.tempo, 100.0);
    EXPECT_LE (disagreeing.tempoConfidence, 0.59);

    for (const auto outOfRange : { 19.0, 301.0 })
    {
        const auto source = importPcm (clicks, outOfRange);
        EXPECT_EQ (source.hostTempo, 0.0);
        EXPECT_EQ (source.tempo, source.estimatedTempo);
    }
}

TEST (TempoEstimate, NoPulseNeedsTheCallersTempo)
{
    auto drone = test::silence (22050.0, 1, 10.0);
    for (const auto hz : { 110.0, 165.0, 220.0 })
        test::addSine (drone, hz, 0.2f);
    EXPECT_EQ (refusalOf (drone, 0.0), uncertainTempoMessage);

    const auto source = importPcm (drone, 90.0);
    EXPECT_EQ (source.tempo, 90.0);
    EXPECT_EQ (source.estimatedTempo, 0.0);
    EXPECT_LT (source.tempoConfidence, 0.3);

    // Fewer frames than two of the shortest lag: no lag can be scored.
    EXPECT_EQ (refusalOf (test::clickTrack (120.0, 0.3, 22050.0), 0.0), uncertainTempoMessage);
}

TEST (TempoEstimate, DecisionRulesForTheCallersTempo)
{
    TempoEstimate estimate;
    estimate.framesPerSecond = 22050.0 / 512.0;
    estimate.bpm = 127.0;
    estimate.bestScore = 0.9;
    estimate.secondScore = 0.5;
    estimate.bestCorrelation = 0.5;
    estimate.correlations.assign (100, 0.0);
    estimate.correlations[20] = 0.6; // lround(43.07 x 60 / 128) = 20

    const auto alone = decideTempo (estimate, 0.0);
    EXPECT_DOUBLE_EQ (alone.confidence, (0.4 + 0.45) * 0.5);
    EXPECT_EQ (alone.tempo, 127.0);

    EXPECT_EQ (decideTempo (estimate, 128.0).confidence, 0.65);
    EXPECT_EQ (decideTempo (estimate, 140.0).confidence, std::min ((0.4 + 0.45) * 0.5, 0.59));
    estimate.correlations[20] = 0.5;
    EXPECT_EQ (decideTempo (estimate, 128.0).confidence, std::min ((0.4 + 0.45) * 0.5, 0.59));
    estimate.bestCorrelation = 1.0;
    EXPECT_EQ (decideTempo (estimate, 0.0).confidence, 0.78);
    EXPECT_EQ (decideTempo (estimate, 20.0).hostTempo, 20.0);
    EXPECT_EQ (decideTempo (estimate, 300.0).hostTempo, 300.0);
}
} // namespace
} // namespace quorelle
