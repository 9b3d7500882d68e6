#include "engine/analysis/Groove.h"

#include "engine/timeline/Timebase.h"

#include <algorithm>

namespace quorelle
{
namespace
{
// A late off-beat sits two cells (a 48th of a bar) behind the straight one.
constexpr std::array<std::size_t, 8> lateCells { 8, 20, 32, 44, 56, 68, 80, 92 };
constexpr std::array<std::size_t, 8> straightCells { 6, 18, 30, 42, 54, 66, 78, 90 };
constexpr double minOffBeatEvidence = 0.1;
constexpr double straightSwing = 0.5;
constexpr double swingRange = 0.14;
constexpr double maxSwing = 0.64;
constexpr double swingGuard = 1e-6;

constexpr double lowHeavyShare = 0.48;
constexpr double midHeavyShare = 0.52;
constexpr double lowLightShare = 0.25;
constexpr double highHeavyShare = 0.45;

double sumAt (const std::array<float, 96>& profile, const std::array<std::size_t, 8>& cells)
{
    double sum = 0.0;
    for (const auto cell : cells)
        sum += profile[cell];
    return sum;
}
} // namespace

void measureSwing (TrackDna& dna)
{
    const auto late = sumAt (dna.onsetProfile, lateCells);
    const auto straight = sumAt (dna.onsetProfile, straightCells);
    const auto all = late + straight;
    dna.swing = all > minOffBeatEvidence
                    ? std::clamp (straightSwing + late / (all + swingGuard) * swingRange, straightSwing, maxSwing)
                    : straightSwing;
}

void chooseFreeRegisters (const AnalysisEvidence& evidence, TrackDna& dna)
{
    const auto& bands = evidence.registerTotals;
    double total = 0.0;
    for (const auto band : bands)
        total += band;
    if (! (total > 0.0))
        return;

    const auto low = (bands[1] + bands[2] + bands[3]) / total;
    const auto mid = (bands[4] + bands[5] + bands[6]) / total;
    const auto high = (bands[7] + bands[8] + bands[9]) / total;
    dna.freeRegisters = { low > lowHeavyShare ? 54 : 45, mid > midHeavyShare ? (low < lowLightShare ? 48 : 66) : 58,
                          high > highHeavyShare ? 64 : 72 };
}

void measureNoteFlow (const AnalysisEvidence& evidence, TrackDna& dna)
{
    const auto tickRate = static_cast<double> (ticksPerQuarter);
    if (! evidence.combinedNotes.empty())
        dna.meanDuration = evidence.totalNoteLength / static_cast<double> (evidence.combinedNotes.size()) / tickRate;
    else
        dna.meanDuration = evidence.segmentCount > 0.0 ? evidence.segmentBeats / evidence.segmentCount : 0.0;

    // Real division: a set shorter than one beat still has a density.
    const auto beats = static_cast<double> (dna.length) / tickRate;
    dna.density = beats > 0.0 ? evidence.onsetCount / beats : 0.0;
}

} // namespace quorelle
