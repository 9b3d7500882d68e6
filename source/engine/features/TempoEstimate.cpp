#include "engine/features/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorelle
{
namespace
{
constexpr double fastestBpm = 210.0;
constexpr double slowestBpm = 55.0;
constexpr int shortestLag = 2;
constexpr int lagsPerCancelPoll = 16;
constexpr double correlationGuard = 1e-12;

constexpr double priorCentreBpm = 120.0;
constexpr double priorWidthOctaves = 0.55;
constexpr double priorWeight = 0.45;
constexpr double unweightedShare = 0.55;
constexpr double doubleLagWeight = 0.45;
constexpr double halfLagWeight = 0.25;
constexpr int halfLagFrom = 4;
constexpr double minBestCorrelation = 0.22;

// Sub-lag refinement: multiples of the period measure it that many times as
// finely; a multiple counts only where the correlation peaks clearly.
constexpr int mostPeriodMultiples = 16;
constexpr double minMultiplePeakShare = 0.3;
constexpr double maxRefinementLags = 1.0;

constexpr int loopBarCounts[] = { 1, 2, 4, 8, 16, 32 };
constexpr double beatsPerBar = 4.0;
constexpr double loopMinBpm = 60.0;
constexpr double loopMaxBpm = 200.0;
// A loop's tempo replaces the estimate only where the refinement cannot tell
// the two apart: on rendered pieces of known tempo from 30 s to 6 minutes the
// refined estimates that found the beat lay within 0.19 % of the truth. The
// window is a little wider, under the step of the rounding to half a BPM at
// 125 (0.4 %) and under the nearest loop a right estimate of that set had
// (0.54 %): a loop of 16 bars in 30 s (128 BPM) no longer takes 125 or 126.
constexpr double loopTolerance = 0.003;

constexpr double hostMinBpm = 20.0;
constexpr double hostMaxBpm = 300.0;
constexpr double confidenceBase = 0.45;
constexpr double maxConfidence = 0.78;
constexpr double hostAgreement = 0.02;
constexpr double hostPulseCorrelation = 0.55;
constexpr double agreedConfidence = 0.65;
constexpr double disagreedConfidence = 0.59;

// C[L] from the scored lags where they hold it, else computed once on demand;
// lags beyond the pulse correlate to 0.
class CorrelationAtLag
{
public:
    CorrelationAtLag (const std::vector<double>& pulseValues, const std::vector<double>& scoredLags, int firstScoredLag,
                      int lastScoredLag)
        : pulse (pulseValues), scored (scoredLags), firstScored (firstScoredLag), lastScored (lastScoredLag),
          computed (pulseValues.size(), std::numeric_limits<double>::quiet_NaN())
    {
    }

    double operator() (int lag)
    {
        if (lag <= 0 || lag >= static_cast<int> (pulse.size()))
            return 0.0;
        if (lag >= firstScored && lag <= lastScored)
            return scored[static_cast<std::size_t> (lag)];
        auto& value = computed[static_cast<std::size_t> (lag)];
        if (std::isnan (value))
            value = laggedFrameCorrelation (pulse, lag);
        return value;
    }

private:
    const std::vector<double>& pulse;
    const std::vector<double>& scored;
    const int firstScored;
    const int lastScored;
    std::vector<double> computed;
};

// Where between the neighbouring lags the parabola through the three values
// peaks, -0.5..0.5 frames from the middle one (0 when it does not open down).
double parabolicPeakOffset (double before, double at, double after)
{
    const auto curvature = before - 2.0 * at + after;
    if (! (curvature < 0.0))
        return 0.0;
    return std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5);
}

// The lag of C's local peak among lag - 1, lag and lag + 1 (lag on ties), or
// 0 when that lag is not a peak of C itself.
int peakLagNear (CorrelationAtLag& C, int lag)
{
    auto peak = lag;
    for (const auto neighbour : { lag - 1, lag + 1 })
        if (C (neighbour) > C (peak))
            peak = neighbour;
    return C (peak) >= C (peak - 1) && C (peak) >= C (peak + 1) ? peak : 0;
}

// The best lag's period to a fraction of a frame: the best lag, placed
// between its neighbours by a parabola when C peaks there, then sharpened by
// the peaks near 2, 3, ... 16 times the period. Each peak k periods away
// measures the period k times as finely (and the far ones pair like with
// like, where the near ones may pair a kick with a hi-hat whose onsets lag
// differently); the period is their least-squares fit p_k = k T, updated
// after each multiple so the next one is looked for in the right place. It
// stays within one frame of the best lag.
double refinedPeriod (CorrelationAtLag& C, int bestLag, int frameCount)
{
    const auto before = C (bestLag - 1);
    const auto at = C (bestLag);
    const auto after = C (bestLag + 1);
    auto period = static_cast<double> (bestLag);
    if (at >= before && at >= after)
        period += parabolicPeakOffset (before, at, after);
    const auto firstHeight = at;

    double weightedPeaks = period; // sum of k x p_k
    double weights = 1.0;          // sum of k^2
    const auto lastLag = frameCount / 2;
    for (int multiple = 2; multiple <= mostPeriodMultiples; ++multiple)
    {
        const auto expected = static_cast<int> (std::lround (multiple * period));
        if (expected + 2 > lastLag)
            break;
        const auto peak = peakLagNear (C, expected);
        if (peak == 0 || C (peak) < minMultiplePeakShare * firstHeight)
            continue;
        const auto peakLag = peak + parabolicPeakOffset (C (peak - 1), C (peak), C (peak + 1));
        weightedPeaks += multiple * peakLag;
        weights += static_cast<double> (multiple * multiple);
        period = weightedPeaks / weights;
    }
    return std::clamp (period, bestLag - maxRefinementLags, bestLag + maxRefinementLags);
}
} // namespace

double laggedFrameCorrelation (const std::vector<double>& pulse, int lag)
{
    const auto count = static_cast<int> (pulse.size());
    double product = 0.0;
    double earlier = 0.0;
    double later = 0.0;
    for (int i = 0; i + lag < count; ++i)
    {
        const auto a = pulse[static_cast<std::size_t> (i)];
        const auto b = pulse[static_cast<std::size_t> (i + lag)];
        product += a * b;
        earlier += a * a;
        later += b * b;
    }
    return product / (std::sqrt (earlier * later) + correlationGuard);
}

TempoEstimate estimateTempo (const std::vector<double>& pulse, int hop, double durationSeconds,
                             const CancelTest& isCancelled)
{
    TempoEstimate result;
    const auto frameCount = static_cast<int> (pulse.size());
    const auto fr = 22050.0 / hop;
    result.framesPerSecond = fr;
    const auto minLag = std::max (static_cast<int> (std::floor (fr * 60.0 / fastestBpm)), shortestLag);
    const auto maxLag = std::min (static_cast<int> (std::ceil (fr * 60.0 / slowestBpm)), frameCount / 2);

    auto& C = result.correlations;
    C.assign (static_cast<std::size_t> (std::max (2 * maxLag + 2, 1)), 0.0);
    const auto firstCorrelated = std::max (minLag / 2, shortestLag);
    const auto lastCorrelated = std::min (2 * maxLag, frameCount - 1);
    for (int lag = firstCorrelated; lag <= lastCorrelated; ++lag)
    {
        if (lag % lagsPerCancelPoll == 0)
            throwIfCancelled (isCancelled);
        if (lag > 0 && lag < frameCount)
            C[static_cast<std::size_t> (lag)] = laggedFrameCorrelation (pulse, lag);
    }

    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const auto bpm = fr * 60.0 / lag;
        const auto octaves = std::log2 (bpm / priorCentreBpm) / priorWidthOctaves;
        const auto prior = std::exp (-0.5 * octaves * octaves);
        auto value = C[static_cast<std::size_t> (lag)];
        if (static_cast<std::size_t> (2 * lag) < C.size())
            value += doubleLagWeight * C[static_cast<std::size_t> (2 * lag)];
        if (lag >= halfLagFrom)
            value += halfLagWeight * C[static_cast<std::size_t> (lag / 2)];
        const auto score = (priorWeight * prior + unweightedShare) * value;

        if (score > result.bestScore)
        {
            result.secondScore = result.bestScore;
            result.bestScore = score;
            result.bestCorrelation = C[static_cast<std::size_t> (lag)];
            bestLag = lag;
        }
        else
        {
            result.secondScore = std::max (result.secondScore, score);
        }
    }

    if (bestLag > 0 && result.bestCorrelation > minBestCorrelation)
    {
        CorrelationAtLag correlationAt (pulse, C, firstCorrelated, lastCorrelated);
        result.bpm = fr * 60.0 / refinedPeriod (correlationAt, bestLag, frameCount);
    }
    result.refinedBpm = result.bpm;

    if (result.bpm > 0.0)
    {
        for (const auto bars : loopBarCounts)
        {
            const auto loopBpm = bars * beatsPerBar * 60.0 / durationSeconds;
            // The window holds for the tempo that would be taken: at 60 BPM
            // the rounding alone moves a loop's tempo by up to 0.42 %.
            const auto roundedLoopBpm = std::round (2.0 * loopBpm) / 2.0;
            if (loopBpm >= loopMinBpm && loopBpm <= loopMaxBpm &&
                std::abs (roundedLoopBpm - result.bpm) / result.bpm < loopTolerance)
            {
                result.bpm = roundedLoopBpm;
                break;
            }
        }
    }
    return result;
}

TempoDecision decideTempo (const TempoEstimate& estimate, double hostBpm)
{
    TempoDecision decision;
    decision.estimatedTempo = estimate.bpm;
    decision.hostTempo = hostBpm >= hostMinBpm && hostBpm <= hostMaxBpm ? hostBpm : 0.0;
    decision.tempo = decision.hostTempo > 0.0 ? decision.hostTempo : decision.estimatedTempo;

    decision.confidence = std::clamp ((std::max (estimate.bestScore - estimate.secondScore, 0.0) + confidenceBase) *
                                          estimate.bestCorrelation,
                                      0.0, maxConfidence);

    if (decision.hostTempo > 0.0 && decision.estimatedTempo > 0.0)
    {
        const auto hostLag = std::lround (estimate.framesPerSecond * 60.0 / decision.hostTempo);
        const auto agrees =
            std::abs (decision.estimatedTempo - decision.hostTempo) / decision.hostTempo <= hostAgreement;
        const auto pulseAtHostLag = hostLag >= 2 && static_cast<std::size_t> (hostLag) < estimate.correlations.size() &&
                                    estimate.correlations[static_cast<std::size_t> (hostLag)] >= hostPulseCorrelation;
        if (agrees && pulseAtHostLag)
            decision.confidence = std::max (decision.confidence, agreedConfidence);
        else
            decision.confidence = std::min (decision.confidence, disagreedConfidence);
    }
    return decision;
}

} // namespace quorelle
