#include "engine/features/TempoEstimate.h"
#include "engine/import/AudioSourceAnalysis.h"
#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>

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

// Lag tempos at hop 512 lie 22050 x 60 / 512 / L apart: the estimate is the
// tempo of one of the two lags around the true one. The durations are chosen
// so that no loop of 1..32 bars snaps the estimate.
TEST (TempoEstimate, ClickTracksReadWithinTheLagGrid)
{
    const auto framesPerMinute = 22050.0 * 60.0 / 512.0;
    for (const auto bpm : { 90.0, 120.0, 150.0 })
    {
        SCOPED_TRACE (bpm);
        const auto source = importPcm (test::clickTrack (bpm, 30.0, 22050.0), 0.0);
        const auto lag = framesPerMinute / bpm;
        const auto slower = framesPerMinute / std::ceil (lag);
        const auto faster = framesPerMinute / std::floor (lag);
        EXPECT_TRUE (source.estimatedTempo == slower || source.estimatedTempo == faster) << source.estimatedTempo;
        EXPECT_EQ (source.hostTempo, 0.0);
        EXPECT_EQ (source.tempo, source.estimatedTempo);
        EXPECT_GT (source.tempoConfidence, 0.3);
        EXPECT_LE (source.tempoConfidence, 0.78);
    }
}

TEST (TempoEstimate, AFourBarLoopOfEightSecondsSnapsToExactly120)
{
    const auto source = importPcm (test::clickTrack (120.0, 8.0, 22050.0), 0.0);
    EXPECT_EQ (source.estimatedTempo, 120.0);
    EXPECT_EQ (source.tempo, 120.0);
    EXPECT_EQ (source.length, 16 * 960);
}

TEST (TempoEstimate, TheCallersTempoWinsAndSetsTheConfidence)
{
    const auto clicks = test::clickTrack (128.0, 20.0, 22050.0);
    const auto agreeing = importPcm (clicks, 128.0);
    EXPECT_EQ (agreeing.tempo, 128.0);
    EXPECT_EQ (agreeing.hostTempo, 128.0);
    EXPECT_GE (agreeing.tempoConfidence, 0.65);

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
