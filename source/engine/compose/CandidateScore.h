#pragma once

#include "engine/compose/CompositionMeasures.h"
#include "engine/records/CompositionRecords.h"

namespace quorelle
{

// The score a candidate is chosen by: weighted measures (avoiding the source's
// onsets, fitting its harmony, contained leaps, resolutions, unique material,
// interlock and voice leading, the last two weighted by the logic and the
// architecture) less collisions, duplicates and the variation penalty.
double candidateScore (const Measures& measures, int ensembleLogic, int architecture, double variationPenalty);

// Keeps the best candidate offered so far. Only a strictly higher score
// replaces it, so of equally scored attempts the earliest wins.
class CandidateSelection
{
public:
    // Below every score a candidate can reach.
    static constexpr double noScore = -1000000000.0;

    // True when the candidate became the best.
    bool offer (double score, Composition&& candidate);

    bool found() const noexcept { return bestScore > noScore; }
    double score() const noexcept { return bestScore; }
    Composition take() { return std::move (best); }

private:
    double bestScore = noScore;
    Composition best;
};

} // namespace quorelle
