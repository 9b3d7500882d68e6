/*
 * Scores a candidate as a fixed weighted sum of its measures, and keeps the best candidate offered
 * during the search.
 */
#include "engine/compose/CandidateScore.h"

#include "engine/records/Enumerations.h"

namespace quorelle
{
namespace
{
double interlockWeight (int ensembleLogic) noexcept
{
    // Under Layer the weight is negative, so interlock lowers the score.
    switch (ensembleLogic)
    {
    case EnsembleLogic::Interlock:
        return 0.7;
    case EnsembleLogic::Layer:
        return -0.15; // layered roles are meant to coincide
    default:
        return 0.35;
    }
}

double voiceLeadingWeight (int ensembleLogic, int architecture) noexcept
{
    // Counterpoint logic or a Pad architecture raises the voice-leading weight from 0.25 to 0.55.
    return ensembleLogic == EnsembleLogic::Counterpoint || architecture == CreateMode::Pad ? 0.55 : 0.25;
}
} // namespace

double candidateScore (const Measures& m, int ensembleLogic, int architecture, double variationPenalty)
{
    return 0.45 * m[Measure::onsetAvoidance] + 1.5 * m[Measure::sourceFit] + 0.4 * m[Measure::leapContainment] +
           0.38 * m[Measure::stepResolution] + 0.32 * m[Measure::uniqueness] +
           interlockWeight (ensembleLogic) * m[Measure::interlock] +
           voiceLeadingWeight (ensembleLogic, architecture) * m[Measure::voiceLeading] - 3.0 * m[Measure::collision] -
           2.0 * m[Measure::duplicateRate] - variationPenalty;
}

bool CandidateSelection::offer (double score, Composition&& candidate)
{
    // Written as "not greater" so that a NaN score, which compares false, is never accepted.
    if (! (score > bestScore))
        return false;
    bestScore = score;
    best = std::move (candidate);
    return true;
}

} // namespace quorelle
