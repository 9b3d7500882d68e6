/*
 * Builds the rhythmic material that each attempt shares between its roles, and a bar lookup that
 * still works when the analysis has no bars. The grid spacing is a sixteenth or an eighth triplet,
 * chosen from the plan's feel. Each of the three Euclidean patterns takes its pulse count from the
 * family and the density, and its last argument varies with the attempt index.
 */
#include "engine/compose/AttemptGrid.h"

#include "engine/analysis/BarGrid.h"
#include "engine/compose/EuclideanPattern.h"
#include "engine/compose/Families.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr std::int64_t straightGridTicks = 240; // a sixteenth
constexpr std::int64_t tripletGridTicks = 320;  // an eighth triplet
constexpr int fewestPulses = 2;
constexpr int mostPulsesA = 11;
constexpr int mostPulsesB = 10;

// Density moves the family's pulse counts: 0.5 keeps them, denser settings
// add pulses and sparser ones remove them.
int densityPulses (float density, double pulsesPerUnit)
{
    // For example, density 0.9 with 4 per unit gives 0.4 × 4 = 1.6, rounded to 2, and density 0.0
    // gives -2. llround rounds halves away from zero, so density 0.625 gives 0.5, which rounds to
    // 1.
    return static_cast<int> (std::llround ((static_cast<double> (density) - 0.5) * pulsesPerUnit));
}
} // namespace

AttemptGrid attemptGrid (const CompositionRequest& request, const Intent& intent, int attempt)
{
    const auto& plan = request.plan;
    const auto& family = familyTraits (request.family);

    AttemptGrid grid;
    grid.attempt = attempt;
    // Triplet spacing applies to TripletHalftime, or to FollowSource when the plan's rhythm period
    // is itself 320 ticks.
    const bool triplet = plan.rhythmFeel == RhythmFeel::TripletHalftime ||
                         (plan.rhythmFeel == RhythmFeel::FollowSource && plan.rhythmPeriod == tripletGridTicks);
    grid.gridTicks = triplet ? tripletGridTicks : straightGridTicks;

    // For example, a family count of 5 at density 1.0 gives 5 + 2 = 7, which lies inside [2, 11]
    // and stays as it is.
    const int pulsesA =
        std::clamp (densityPulses (intent.density, 4.0) + family.euclideanPulsesA, fewestPulses, mostPulsesA);
    const int pulsesB =
        std::clamp (densityPulses (intent.density, 3.0) + family.euclideanPulsesB, fewestPulses, mostPulsesB);
    grid.patternA = euclideanPattern (pulsesA, euclideanSteps, attempt % 4);
    grid.patternB = euclideanPattern (pulsesB, euclideanSteps, (request.family + attempt + 2) % euclideanSteps);
    // Pattern C gets half of pattern A's pulses, and never fewer than 2. For example, 7 pulses
    // give 3.
    grid.patternC =
        euclideanPattern (std::max (fewestPulses, pulsesA / 2), euclideanSteps, (attempt + 5) % euclideanSteps);
    grid.moodBlend = std::clamp (static_cast<double> (intent.moodBlend), 0.0, 1.0);
    return grid;
}

const Bar& composerBarAt (const TrackDna& analysis, std::int64_t tick, Bar& standIn)
{
    if (! analysis.bars.empty())
        return analysis.bars[barIndexAt (analysis.bars, tick)];
    standIn = Bar {};
    // Floors to the bar start even for negative ticks, where % alone rounds toward zero. With B as
    // ticksPer44Bar, tick -1 gives ((-1 % B) + B) % B = B - 1, so the start is -B.
    standIn.start = tick - ((tick % ticksPer44Bar) + ticksPer44Bar) % ticksPer44Bar;
    standIn.end = standIn.start + ticksPer44Bar;
    return standIn;
}

} // namespace quorelle
