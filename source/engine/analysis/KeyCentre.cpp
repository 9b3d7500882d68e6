/*
 * Finds the key centre from the pitch-class and bass weights. Their shares are first blended into
 * a chroma. With fewer than three active pitch classes, the tonic comes straight from the chroma's
 * largest value. Otherwise every tonic is scored against all six scale profiles, and the best
 * (tonic, profile) pair gives the tonic and the mode; per-tonic scores become the normalised
 * `tonicScores`, whose lead feeds the confidence. Audio-only analyses get lower caps and
 * clarity-scaled confidence. A valid tonic override is applied after detection, and the centre
 * warning is added last.
 */
#include "engine/analysis/KeyCentre.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorelle
{

const std::array<ScaleProfile, 6> scaleProfiles { {
    // Krumhansl-Kessler major and minor key profiles.
    { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 },
    { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 },
    // Dorian, Phrygian, harmonic minor, Mixolydian.
    { 6.2, 2.4, 3.65, 5.2, 2.4, 3.6, 2.5, 4.85, 2.6, 4.25, 3.5, 2.4 },
    { 6.3, 4.35, 2.35, 4.85, 2.35, 3.65, 2.45, 5.05, 4.1, 2.35, 3.45, 2.3 },
    { 6.35, 2.5, 3.4, 5.2, 2.45, 3.55, 2.4, 4.95, 4.15, 2.35, 2.4, 4.25 },
    { 6.25, 2.25, 3.55, 2.35, 4.45, 3.9, 2.45, 5.1, 2.4, 3.65, 4.1, 2.35 },
} };

namespace
{
constexpr int pitchClassCount = 12;
constexpr int profileCount = 6;

// A class is active when its weight is at least 6% of the largest: with a top of 100, a weight of
// 6 counts and 5.9 does not.
constexpr double activeShareOfTop = 0.06;
constexpr int minActiveForProfiles = 3;
constexpr int minActiveForAudioMode = 4;
constexpr double tinyTotal = 1e-9;
constexpr double correlationGuard = 1e-12;
constexpr double noScore = -1e9;

// Blend of note weights and bass in the plain chroma.
constexpr double chromaWeightShare = 0.62;
constexpr double chromaBassShare = 0.38;

// Few pitch classes: the centre comes from the chroma gap alone.
constexpr double fewClassesCapAudio = 0.68;
constexpr double fewClassesCap = 0.88;
constexpr double fewClassesClarityShare = 0.35;
constexpr double fewClassesClarityBase = 0.65;

// Profile scores.
constexpr double correlationShare = 0.62;
constexpr double bassShare = 0.28;
constexpr double weightShare = 0.14;
constexpr double majorMinorBonus = 0.035;
constexpr double scoreFloor = 0.02;
constexpr double scoreBestShare = 0.65;
constexpr double scoreChromaShare = 0.35;
constexpr double confidenceOffset = 0.2;
constexpr double confidenceScale = 0.85;
constexpr double confidenceScoreShare = 0.55;
constexpr double confidenceGapShare = 0.45;
constexpr double profileCapAudio = 0.78;
constexpr double profileCap = 0.94;
constexpr double profileClarityShare = 0.32;
constexpr double profileClarityBase = 0.68;

// Mode.
constexpr double modeGapScale = 2.2;
constexpr double modeScoreScale = 0.7;
constexpr double modeCapAudio = 0.76;
constexpr double modeCap = 0.90;
constexpr double minModeConfidence = 0.38;
constexpr double minOverrideCorrelation = 0.35;
constexpr double maxOverrideModeConfidence = 0.85;

constexpr double minConfidentCentre = 0.6;

double sumOf (const std::array<double, 12>& values)
{
    double sum = 0.0;
    for (const auto value : values)
        sum += value;
    return sum;
}

// (s0 - s1) / s0 of the two largest values (s1 = s0 when the largest is shared).
double leadOfLargest (const std::array<double, 12>& values)
{
    const auto largestAt = std::max_element (values.begin(), values.end());
    double second = -std::numeric_limits<double>::infinity();
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it != largestAt)
            second = std::max (second, *it);
    // With values 4, 3 and 1 the lead is (4 - 3) / 4 = 0.25; tinyTotal keeps an all-zero array
    // from dividing by zero.
    return (*largestAt - second) / (*largestAt + tinyTotal);
}

int firstLargest (const std::array<double, 12>& values)
{
    // max_element returns the first of equal largest values, so ties go to the lower pitch class.
    return static_cast<int> (std::max_element (values.begin(), values.end()) - values.begin());
}

// Audio-only confidence shrinks where the frames' pitch clarity is low.
double clarityFactor (const AnalysisEvidence& evidence, double share, double base)
{
    // Mean clarity per frame times share, plus base; frameCount is floored at 1, so no frames
    // gives just base. With share 0.35 and base 0.65, a mean clarity of 1 gives 1.0.
    return evidence.claritySum * share / std::max (evidence.frameCount, 1.0) + base;
}

int countActive (const std::array<double, 12>& weights)
{
    const auto top = *std::max_element (weights.begin(), weights.end());
    // Without this, all-zero weights would count all twelve classes as active, since 0 >= 0.
    if (top == 0.0)
        return 0;
    return static_cast<int> (
        std::count_if (weights.begin(), weights.end(), [top] (double w) { return w >= activeShareOfTop * top; }));
}

void centreFromChroma (const std::array<double, 12>& chroma, const AnalysisEvidence& evidence, TrackDna& dna)
{
    // The chroma itself serves as the tonic scores, and mode 0 with zero confidence leaves the
    // scale undecided.
    dna.tonicScores = chroma;
    dna.tonic = firstLargest (chroma);
    // Chroma values of 0.3 over 0.2 give a lead of about 0.33, which stays under the cap of 0.68
    // (audio-only) or 0.88.
    dna.tonicConfidence = std::clamp (leadOfLargest (chroma), 0.0, dna.audioOnly ? fewClassesCapAudio : fewClassesCap);
    if (dna.audioOnly)
        dna.tonicConfidence *= clarityFactor (evidence, fewClassesClarityShare, fewClassesClarityBase);
    dna.mode = 0;
    dna.modeConfidence = 0.0;
}

void centreFromProfiles (const std::array<double, 12>& chroma, const AnalysisEvidence& evidence, int activeCount,
                         double weightTotal, double bassTotal, TrackDna& dna)
{
    const auto& weights = dna.pitchClassWeights;
    std::array<double, 12> best {};
    double top = noScore;
    double second = noScore;
    int topTonic = 0;
    // These defaults stand only if no score beats noScore.
    int topPosition = 1;

    for (int tonic = 0; tonic < pitchClassCount; ++tonic)
    {
        const auto u = static_cast<std::size_t> (tonic);
        best[u] = noScore;
        for (int position = 1; position <= profileCount; ++position)
        {
            // For example, correlation 0.8, a bass share of 0.3 and a weight share of 0.2 give
            // 0.496 + 0.084 + 0.028 = 0.608, plus the 0.035 bonus for the first two profiles,
            // 0.643.
            auto score = profileCorrelation (weights, scaleProfiles[static_cast<std::size_t> (position - 1)], tonic) *
                             correlationShare +
                         evidence.bassWeights[u] / bassTotal * bassShare + weights[u] / weightTotal * weightShare;
            if (position <= 2)
                score += majorMinorBonus;

            // best keeps each tonic's strongest profile score for the per-tonic spread built
            // below.
            best[u] = std::max (best[u], score);
            // The first (tonic, position) wins ties; the runner-up is the best of all the others.
            if (score > top)
            {
                second = top;
                top = score;
                topTonic = tonic;
                topPosition = position;
            }
            else
                second = std::max (second, score);
        }
    }

    // Shifting by the lowest makes the weakest tonic sit 0.02 above zero. Each score is then
    // blended 0.65 with 0.35 of the chroma, and the scores are normalised to sum to 1.
    const auto lowest = *std::min_element (best.begin(), best.end());
    double scoreSum = 0.0;
    for (std::size_t u = 0; u < 12; ++u)
    {
        dna.tonicScores[u] =
            std::max (best[u] - lowest + scoreFloor, 0.0) * scoreBestShare + chroma[u] * scoreChromaShare;
        scoreSum += dna.tonicScores[u];
    }
    if (scoreSum > 0.0)
        for (auto& score : dna.tonicScores)
            score /= scoreSum;

    // The tonic comes from the top raw profile score, not from `tonicScores`, whose blended chroma
    // can put a different class first.
    dna.tonic = topTonic;
    const auto lead = leadOfLargest (dna.tonicScores);
    // Top 0.6 maps to (0.6 + 0.2) * 0.85 = 0.68; times 0.55 that is 0.374, and a lead of 0.1 adds
    // 0.045, giving 0.419 before the 0.94 (audio 0.78) cap.
    dna.tonicConfidence =
        std::clamp (std::clamp ((top + confidenceOffset) * confidenceScale, 0.0, 1.0) * confidenceScoreShare +
                        lead * confidenceGapShare,
                    0.0, dna.audioOnly ? profileCapAudio : profileCap);
    if (dna.audioOnly)
        dna.tonicConfidence *= clarityFactor (evidence, profileClarityShare, profileClarityBase);

    // Three pitch classes of audio are too few to tell a mode.
    if (activeCount >= minActiveForAudioMode || ! dna.audioOnly)
    {
        dna.mode = topPosition;
        // Both the margin over the runner-up (x2.2) and the top score (x0.7) count: top 0.6 with
        // second 0.55 gives 0.11 + 0.42 = 0.53, which keeps the mode. Below 0.38 the mode falls
        // back to 0. The runner-up can be another profile of the same tonic.
        dna.modeConfidence = std::clamp (std::max (top - second, 0.0) * modeGapScale + top * modeScoreScale, 0.0, 1.0);
        dna.modeConfidence = std::min (dna.modeConfidence, dna.audioOnly ? modeCapAudio : modeCap);
        if (dna.modeConfidence < minModeConfidence)
            dna.mode = 0;
    }
}

void applyTonicOverride (int tonicOverride, int activeCount, TrackDna& dna)
{
    // An override always has full confidence. With fewer than three active classes, the mode stays
    // as detection left it.
    dna.tonic = tonicOverride;
    dna.tonicConfidence = 1.0;
    if (activeCount < minActiveForProfiles)
        return;

    double bestCorrelation = noScore;
    int bestPosition = 0;
    // Here plain correlation from the forced tonic alone picks the mode, without the bass, weight
    // or major/minor terms; the first profile wins ties.
    for (int position = 1; position <= profileCount; ++position)
    {
        const auto r = profileCorrelation (dna.pitchClassWeights,
                                           scaleProfiles[static_cast<std::size_t> (position - 1)], tonicOverride);
        if (r > bestCorrelation)
        {
            bestCorrelation = r;
            bestPosition = position;
        }
    }
    // A best correlation of 0.35 or less keeps the detected mode, which was judged against the
    // detected tonic.
    if (bestCorrelation > minOverrideCorrelation)
    {
        dna.mode = bestPosition;
        // A correlation of 0.9 stores 0.85.
        dna.modeConfidence = std::min (bestCorrelation, maxOverrideModeConfidence);
    }
}
} // namespace

double profileCorrelation (const std::array<double, 12>& weights, const ScaleProfile& profile, int tonic)
{
    std::array<double, 12> rotated {};
    // rotated[i] is the weight i semitones above the tonic, which lines it up with profile index
    // 0: tonic 2 reads classes 2, 3, ..., 11, 0, 1.
    for (int i = 0; i < pitchClassCount; ++i)
        rotated[static_cast<std::size_t> (i)] = weights[static_cast<std::size_t> ((tonic + i) % pitchClassCount)];

    const auto meanX = sumOf (rotated) / pitchClassCount;
    const auto meanY = sumOf (profile) / pitchClassCount;
    double products = 0.0;
    double squaresX = 0.0;
    double squaresY = 0.0;
    for (std::size_t i = 0; i < 12; ++i)
    {
        const auto dx = rotated[i] - meanX;
        const auto dy = profile[i] - meanY;
        products += dx * dy;
        squaresX += dx * dx;
        squaresY += dy * dy;
    }
    // Equal weights have no spread, so squaresX is 0; the guard turns that into a correlation of 0
    // instead of a division by zero.
    return products / (std::sqrt (squaresX * squaresY) + correlationGuard);
}

void findKeyCentre (const AnalysisEvidence& evidence, int tonicOverride, TrackDna& dna)
{
    const auto& weights = dna.pitchClassWeights;
    const auto total = sumOf (weights);
    const auto bassTotal = sumOf (evidence.bassWeights);
    const auto activeCount = countActive (weights);

    // The floors let zero weights or zero bass give zero chroma shares instead of dividing by
    // zero.
    const auto m = std::max (total, tinyTotal);
    const auto b = std::max (bassTotal, tinyTotal);
    std::array<double, 12> chroma {};
    // Each class gets 0.62 of its share of note weight plus 0.38 of its share of bass weight, so
    // the chroma sums to 1 when both totals are positive.
    for (std::size_t k = 0; k < 12; ++k)
        chroma[k] = weights[k] * chromaWeightShare / m + evidence.bassWeights[k] * chromaBassShare / b;

    // With no weight at all, tonic and confidence stay as they were, and addCentreWarning judges
    // those values.
    if (total != 0.0)
    {
        if (activeCount < minActiveForProfiles)
            centreFromChroma (chroma, evidence, dna);
        else
            centreFromProfiles (chroma, evidence, activeCount, m, b, dna);
    }

    // Because the override runs after detection, it replaces any detected tonic; out-of-range
    // values such as -1 leave detection alone.
    if (tonicOverride >= 0 && tonicOverride < pitchClassCount)
        applyTonicOverride (tonicOverride, activeCount, dna);

    addCentreWarning (dna);
}

void addCentreWarning (TrackDna& dna)
{
    // A negative tonic means none was found; a found one under 0.6 is ambiguous. An override sets
    // confidence to 1.0, so it never warns as ambiguous.
    if (dna.tonic < 0)
        dna.warnings.add (noPitchCentreWarning);
    else if (dna.tonicConfidence < minConfidentCentre)
        dna.warnings.add (ambiguousCentreWarning);
}

} // namespace quorelle
