#include "engine/analysis/Groove.h"

#include "engine/timeline/Timebase.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace quorelle
{
namespace
{
// Swing is read at two levels of the bar's beat: its halves (the eighths of a
// quarter-note beat) and its quarters (the sixteenths). At each level a pair
// of notes spans some cells; the second note of the pair sits straight in the
// middle cell, or late in the cells that start from 5/8 to 2/3 of the span
// (cells 15 and 16 of 24, cell 8 of 12). Pairs that the 96 cells of a bar do
// not divide evenly cannot be placed and give no evidence.
constexpr int pairsPerBeatAtLevel[] = { 2, 1 }; // the sixteenths first: they win ties
constexpr int lateFromEighthsOfSpan = 5;
constexpr int lateToThirdsOfSpan = 2;
constexpr double minOffBeatEvidence = 0.1;
constexpr double straightSwing = 0.5;
constexpr double tripletSwing = 2.0 / 3.0;
constexpr double swingGuard = 1e-6;

constexpr double lowHeavyShare = 0.48;
constexpr double midHeavyShare = 0.52;
constexpr double lowLightShare = 0.25;
constexpr double highHeavyShare = 0.45;

using Profile = std::array<float, gridCellsPerBar>;

struct OffBeatEvidence
{
    double late = 0.0;
    double straight = 0.0;

    double all() const { return late + straight; }
};

// The off-beat evidence of a profile of bars of `beats` beats, at the level of
// `pairsPerBeat` note pairs per beat; none where the level has no straight or
// no late cell.
OffBeatEvidence offBeatsAt (const Profile& profile, int beats, int pairsPerBeat)
{
    OffBeatEvidence evidence;
    const auto pairs = beats * pairsPerBeat;
    if (pairs <= 0 || gridCellsPerBar % pairs != 0 || (gridCellsPerBar / pairs) % 2 != 0)
        return evidence;
    const auto span = gridCellsPerBar / pairs;
    std::vector<int> lateCells;
    for (int cell = 0; cell < span; ++cell)
        if (8 * cell >= lateFromEighthsOfSpan * span && 3 * cell <= lateToThirdsOfSpan * span)
            lateCells.push_back (cell);

    for (int pairStart = 0; pairStart < gridCellsPerBar && ! lateCells.empty(); pairStart += span)
    {
        evidence.straight += profile[static_cast<std::size_t> (pairStart + span / 2)];
        for (const auto cell : lateCells)
            evidence.late += profile[static_cast<std::size_t> (pairStart + cell)];
    }
    return evidence;
}

// The bars' normalised onset grids summed per beat count, on the scale of
// `onsetProfile` (divided by the largest cell of the sum over all bars): bars
// of different beat counts place their beats in different cells. With one
// beat count throughout, that is `onsetProfile` itself.
std::map<int, Profile> profilesByBeats (const TrackDna& dna)
{
    std::map<int, Profile> byBeats;
    for (const auto& bar : dna.bars)
        byBeats[bar.beats];
    if (byBeats.size() == 1)
    {
        byBeats.begin()->second = dna.onsetProfile;
        return byBeats;
    }

    Profile whole {};
    for (const auto& bar : dna.bars)
        for (std::size_t i = 0; i < whole.size(); ++i)
        {
            whole[i] += bar.onsetGrid[i];
            byBeats[bar.beats][i] += bar.onsetGrid[i];
        }
    const auto largest = *std::max_element (whole.begin(), whole.end());
    for (auto& entry : byBeats)
        for (auto& cell : entry.second)
            cell = largest > 0.0f ? cell / largest : 0.0f;
    return byBeats;
}
} // namespace

void measureSwing (TrackDna& dna)
{
    const auto profiles = profilesByBeats (dna);
    OffBeatEvidence chosen;
    int chosenPairsPerBeat = 0;
    for (const auto pairsPerBeat : pairsPerBeatAtLevel)
    {
        OffBeatEvidence level;
        for (const auto& [beats, profile] : profiles)
        {
            const auto part = offBeatsAt (profile, beats, pairsPerBeat);
            level.late += part.late;
            level.straight += part.straight;
        }
        if (level.all() > chosen.all())
        {
            chosen = level;
            chosenPairsPerBeat = pairsPerBeat;
        }
    }

    const auto all = chosen.all();
    dna.swing = all > minOffBeatEvidence
                    ? std::clamp (straightSwing + chosen.late / (all + swingGuard) * (tripletSwing - straightSwing),
                                  straightSwing, tripletSwing)
                    : straightSwing;

    // The composer plays a swing at the eighth or at the sixteenth: the level
    // read becomes the eighths when its pairs span a quarter in the first
    // bar's beat (the halves of a quarter beat, the quarters of a half-note
    // beat) and it swings; every other reading keeps the sixteenths.
    dna.swingPairTicks = sixteenthPairTicks;
    if (dna.swing > straightSwing && chosenPairsPerBeat > 0 && ! dna.bars.empty() &&
        dna.bars.front().ticksPerBeat == eighthPairTicks * chosenPairsPerBeat)
        dna.swingPairTicks = eighthPairTicks;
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
