/*
 * Measures how far two compositions lie apart in six ways. shapeOf condenses the active roles of a
 * composition into concatenated interval and onset-gap sequences taken from the opening notes of
 * each role. It also records the mean pitch, mean duration and note count over every note.
 * compareIdeas turns each pair of shapes into values between 0 and 1. requireDistinctIdea counts
 * how many reach 0.15 and rejects the new idea with the user message when fewer than three do.
 */
#include "engine/compose/IdeaComparison.h"

#include "engine/support/Checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorelle
{
namespace
{
constexpr std::size_t comparedStepsPerRole = 16;
constexpr double registerSpanSemitones = 12.0;
constexpr double distinctFrom = 0.15;
constexpr int distinctDimensionsNeeded = 3;

const char* const sameIdeaMessage = "New Idea could not separate three measured musical dimensions under these locks. "
                                    "Unlock roles or change settings.";

// The shape of an idea: the opening steps of each role, and its means.
struct IdeaShape
{
    // Roles are appended one after another, so a role with a different note count shifts every
    // later position of the sequence.
    std::vector<std::int64_t> intervals; // pitch steps between consecutive notes
    std::vector<std::int64_t> gaps;      // start-to-start gaps
    double meanPitch = 0.0;
    double meanDuration = 0.0;
    std::size_t notes = 0;
};

IdeaShape shapeOf (const Composition& composition)
{
    IdeaShape shape;
    double pitchSum = 0.0;
    double durationSum = 0.0;
    // Only roles in use are read, capped by the fixed role count.
    for (int r = 0; r < composition.voiceCount && r < roleCount; ++r)
    {
        const auto& notes = composition.roles[static_cast<std::size_t> (r)].notes;
        // k runs 1..16, so at most 16 intervals and gaps per role come from its first 17 notes,
        // while the means below cover every note.
        for (std::size_t k = 1; k < notes.size() && k <= comparedStepsPerRole; ++k)
        {
            shape.intervals.push_back (notes[k].pitch - notes[k - 1].pitch);
            shape.gaps.push_back (notes[k].start - notes[k - 1].start);
        }
        for (const auto& note : notes)
        {
            pitchSum += note.pitch;
            durationSum += static_cast<double> (note.end - note.start);
        }
        shape.notes += notes.size();
    }
    // An empty composition divides by 1 instead of 0, giving means of 0.
    const double count = static_cast<double> (std::max<std::size_t> (1, shape.notes));
    shape.meanPitch = pitchSum / count;
    shape.meanDuration = durationSum / count;
    return shape;
}

// The share of positions, up to the longer sequence, where the two differ or
// only one has an element.
double sequenceDistance (const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b)
{
    const auto longer = std::max (a.size(), b.size());
    if (longer == 0)
        return 0.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < longer; ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            ++differing;
    // Example: intervals [2, -1, 3] against [2, 1] differ at positions 1 and 2, giving 2/3.
    return static_cast<double> (differing) / static_cast<double> (longer);
}
} // namespace

IdeaDistances compareIdeas (const Composition& newIdea, const Composition& earlier)
{
    const auto a = shapeOf (newIdea);
    const auto b = shapeOf (earlier);
    IdeaDistances d {};
    d[IdeaDistance::interval] = sequenceDistance (a.intervals, b.intervals);
    d[IdeaDistance::gap] = sequenceDistance (a.gaps, b.gaps);
    // Means 6 semitones apart give 0.5; 12 or more give 1.
    d[IdeaDistance::reg] = std::min (1.0, std::abs (a.meanPitch - b.meanPitch) / registerSpanSemitones);
    d[IdeaDistance::duration] =
        std::abs (a.meanDuration - b.meanDuration) / std::max (1.0, std::max (a.meanDuration, b.meanDuration));
    // Phrase length counts as all or nothing.
    d[IdeaDistance::phrase] = newIdea.plan.phraseTicks != earlier.plan.phraseTicks ? 1.0 : 0.0;
    // Example: 30 notes against 40 give 10 / 40 = 0.25.
    d[IdeaDistance::density] = std::abs (static_cast<double> (a.notes) - static_cast<double> (b.notes)) /
                               static_cast<double> (std::max<std::size_t> (1, std::max (a.notes, b.notes)));
    return d;
}

void requireDistinctIdea (const Composition& newIdea, const Composition& earlier)
{
    // Only an earlier idea of another family, made for the same analysis, is held to this.
    if (earlier.sourceHash != newIdea.sourceHash || earlier.family == newIdea.family)
        return;
    const auto distances = compareIdeas (newIdea, earlier);
    // Counts the dimensions that reach the 0.15 threshold; a value exactly at 0.15 counts as
    // apart.
    const auto apart = std::count_if (distances.begin(), distances.end(), [] (double d) { return d >= distinctFrom; });
    // Throws with the user message when fewer than three of the six dimensions are apart.
    require (apart >= distinctDimensionsNeeded, sameIdeaMessage);
}

} // namespace quorelle
