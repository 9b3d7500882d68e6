/*
 * Computes the nine quality measures of a composition. It builds one CollisionIndex, then walks
 * every note of each role below the voice count in stored order. Along the way it adds up
 * collision, onset, tonal fit and resolution scores, counts duplicate (slot, pitch class) pairs in
 * one set shared by all roles, and judges leaps between neighbouring notes. It also checks whether
 * each note of a later role keeps clear of V1's onsets. Most sums are divided by the total note
 * count at the end.
 */
#include "engine/compose/CompositionMeasures.h"

#include "engine/compose/CollisionScore.h"
#include "engine/analysis/GridLookup.h"
#include "engine/compose/ScaleTables.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>
#include <vector>

namespace quorelle
{
namespace
{
// The width of the time slot used by pairKey to spot repeated pitch classes.
constexpr std::int64_t duplicateSlotTicks = 120;
constexpr std::int64_t interlockDistanceTicks = 90; // a V1 onset nearer than this breaks the interlock
// A leap of up to an octave counts as contained.
constexpr int containedLeapSemitones = 12;

bool isRootOrFifth (int interval) noexcept
{
    return interval == 0 || interval == 7;
}

// With a harmony at the note's start, the result is the larger of a floor and the harmony's chroma
// for the note's pitch class. The floor is 0.85 for root or fifth, 0.55 for another scale tone,
// else 0. Without a harmony the result is 1.0, 0.65 or 0. A scale below 1 gives no scale-tone
// credit.
double tonalFit (const Note& note, const Composition& composition, const TrackDna& analysis)
{
    const int pitchClass = note.pitch % 12;
    const int interval = ((pitchClass - analysis.tonic) % 12 + 12) % 12;
    const int scale = composition.plan.effectiveScale;
    const bool scaleTone = scale >= 1 && isScaleTone (interval, scale);
    if (const auto* harmony = harmonyAt (analysis, note.start))
    {
        const double base = isRootOrFifth (interval) ? 0.85 : (scaleTone ? 0.55 : 0.0);
        return std::max (base,
                         static_cast<double> (harmony->chroma[static_cast<std::size_t> ((pitchClass + 12) % 12)]));
    }
    return isRootOrFifth (interval) ? 1.0 : (scaleTone ? 0.65 : 0.0);
}

// Leaps of 0 to 5 semitones score 1.0, 6 to 9 score 0.55, and anything wider scores 0.15.
double smoothness (int leap) noexcept
{
    if (leap <= 5)
        return 1.0;
    if (leap <= 9)
        return 0.55;
    return 0.15;
}

// Prefix maxima of V1's starts: the interlock scan passes over every V1 note
// that starts 90 ticks or more before the note, so it can begin at the first
// index whose running maximum start comes within 89 ticks. On a role in note
// order this is a plain binary search on starts.
std::vector<std::int64_t> latestStarts (const std::vector<Note>& notes)
{
    std::vector<std::int64_t> latest;
    latest.reserve (notes.size());
    auto furthest = std::numeric_limits<std::int64_t>::min();
    for (const auto& note : notes)
        latest.push_back (furthest = std::max (furthest, note.start));
    return latest;
}

// Returns false as soon as a V1 onset lies within 89 ticks, and true at the first V1 start more
// than 90 ticks later. A gap of exactly 90 neither fails nor stops the scan. Example: for a note
// at 1000 with V1 at 900, 1090 and 1200, the search starts at 1090, where the gap of 90 continues
// the scan, and 1200 returns true.
bool isInterlocked (const Note& note, const std::vector<Note>& anchor, const std::vector<std::int64_t>& latest)
{
    const auto first = std::lower_bound (latest.begin(), latest.end(), note.start - (interlockDistanceTicks - 1));
    for (auto i = static_cast<std::size_t> (first - latest.begin()); i < anchor.size(); ++i)
    {
        const auto gap = anchor[i].start - note.start;
        if (std::abs (gap) < interlockDistanceTicks)
            return false;
        if (gap > interlockDistanceTicks)
            return true;
    }
    return true;
}

// Slot index times 12 plus the pitch class: a start of 250 and pitch 62 give 2 * 12 + 2 = 26.
std::int64_t pairKey (const Note& note) noexcept
{
    return (note.start / duplicateSlotTicks) * 12 + ((note.pitch % 12) + 12) % 12;
}
} // namespace

Measures measureComposition (const Composition& composition, const SessionState& session)
{
    const auto& analysis = session.analysis;
    const int roles = std::clamp (composition.voiceCount, 0, roleCount);
    const float tension = composition.plan.tension;
    // Built once, so each collisionScore call below uses the index instead of rebuilding it.
    const CollisionIndex index (composition, session);

    const auto& anchor = composition.roles[0].notes;
    const auto anchorLatest = latestStarts (anchor);

    std::size_t total = 0;
    for (int r = 0; r < roles; ++r)
        total += composition.roles[static_cast<std::size_t> (r)].notes.size();

    // One set serves all roles, so a note repeating another role's pair also counts as a
    // duplicate. Each role's fresh count is taken against every earlier role.
    std::unordered_set<std::int64_t> pairs;
    pairs.reserve (total);

    double collision = 0.0, onset = 0.0, fit = 0.0, resolution = 0.0, uniqueness = 0.0, smooth = 0.0;
    std::size_t duplicates = 0, contained = 0, steps = 0, considered = 0, interlocked = 0;

    for (int r = 0; r < roles; ++r)
    {
        const auto& notes = composition.roles[static_cast<std::size_t> (r)].notes;
        std::size_t fresh = 0;
        for (std::size_t k = 0; k < notes.size(); ++k)
        {
            const auto& note = notes[k];
            // The role's own index is passed so its own notes are not scored against it.
            collision += collisionScore (note, composition, r, session, tension, index);
            onset += 1.0 - static_cast<double> (onsetStrengthAt (analysis, note.start));
            fit += tonalFit (note, composition, analysis);

            if (pairs.insert (pairKey (note)).second)
                ++fresh;
            else
                ++duplicates;

            // Leaps are taken between neighbours in stored order within one role; the first note
            // of a role has no step.
            if (k > 0)
            {
                const int leap = std::abs (note.pitch - notes[k - 1].pitch);
                if (leap <= containedLeapSemitones)
                    ++contained;
                smooth += smoothness (leap);
                ++steps;
            }

            // Root or fifth earns 1.0. Any other note earns 0.8 only if the next note of its role
            // lies within 2 semitones, so an off-root last note earns nothing.
            const int interval = (((note.pitch % 12) - analysis.tonic) % 12 + 12) % 12;
            if (isRootOrFifth (interval))
                resolution += 1.0;
            else if (k + 1 < notes.size() && std::abs (notes[k + 1].pitch - note.pitch) <= 2)
                resolution += 0.8;

            // Only notes of roles after V1 are judged, and only when V1 has notes.
            if (r > 0 && ! anchor.empty())
            {
                ++considered;
                if (isInterlocked (note, anchor, anchorLatest))
                    ++interlocked;
            }
        }
        if (! notes.empty())
            uniqueness += static_cast<double> (fresh) / static_cast<double> (notes.size());
    }

    // The divisor is at least 1, so an empty composition gives zeros rather than NaN.
    const auto l = static_cast<double> (std::max<std::size_t> (total, 1));
    Measures m {};
    m[Measure::collision] = collision / l;
    m[Measure::onsetAvoidance] = onset / l;
    m[Measure::duplicateRate] = static_cast<double> (duplicates) / l;
    m[Measure::sourceFit] = fit / l;
    m[Measure::leapContainment] = static_cast<double> (contained) / l;
    m[Measure::stepResolution] = resolution / l;
    // Uniqueness is averaged over the voice count (at least 1), not over the clamped role count.
    m[Measure::uniqueness] = uniqueness / static_cast<double> (std::max (1, composition.voiceCount));
    // Interlock and voice leading default to 1.0 when there is nothing to judge.
    m[Measure::interlock] =
        considered == 0 ? 1.0 : static_cast<double> (interlocked) / static_cast<double> (considered);
    m[Measure::voiceLeading] = steps == 0 ? 1.0 : smooth / static_cast<double> (steps);
    return m;
}

} // namespace quorelle
