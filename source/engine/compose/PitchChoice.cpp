/*
 * Chooses one MIDI pitch for a span by scanning every candidate within 12 semitones of the target,
 * inside 28..108. Candidates are filtered by scale tone relative to the analysis tonic, by
 * open-fifths mode and by the harmony's presence. Each survivor is scored with a cost that adds
 * weighted collisions and distances to the target and previous pitch, then subtracts a harmony
 * bonus. It also adds terms for the pitch's relation to the V1 anchor and for tension colour.
 * SpanCollisions gathers what sounds over the span once for all candidates. The second overload
 * builds a CollisionIndex for a single call.
 */
#include "engine/compose/PitchChoice.h"

#include "engine/records/Enumerations.h"
#include "engine/analysis/GridLookup.h"
#include "engine/compose/ScaleTables.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace quorelle
{
namespace
{
constexpr int lowestCandidatePitch = 28;
constexpr int highestCandidatePitch = 108;
constexpr int searchSpanSemitones = 12;
constexpr double harmonyPresenceFloor = 0.04;
// Starting cost that any ordinary candidate's cost undercuts, so the first candidate to pass the
// filters is taken.
constexpr double noCostYet = 1000000000.0;

struct Anchor
{
    int pitch = 0;
    // Example: V1 notes 60 then 64 give a motion of +4.
    int motion = 0; // the anchor's last melodic step, 0 when it has none
};

// The V1 note sounding into the span: the last one starting before it. Only
// roles above V1 have an anchor, and only against a V1 of two notes or more.
std::optional<Anchor> anchorFor (const Composition& composition, int role, std::int64_t start)
{
    const auto& anchorNotes = composition.roles[0].notes;
    if (role <= 0 || anchorNotes.size() < 2)
        return std::nullopt;
    // partition_point needs the V1 notes ordered by start, so they must already be sorted that
    // way.
    const auto after = std::partition_point (anchorNotes.begin(), anchorNotes.end(),
                                             [start] (const Note& n) { return n.start < start; });
    if (after == anchorNotes.begin())
        return std::nullopt;
    const auto last = after - 1;
    Anchor anchor;
    anchor.pitch = last->pitch;
    if (last != anchorNotes.begin())
        anchor.motion = anchor.pitch - (last - 1)->pitch;
    return anchor;
}

bool isRootOrFifth (int interval) noexcept
{
    return interval == 0 || interval == 7;
}

bool isIn (int value, std::initializer_list<int> set) noexcept
{
    return std::find (set.begin(), set.end(), value) != set.end();
}

int asMidiPitch (int pitch) noexcept
{
    return std::clamp (pitch, 0, 127);
}
} // namespace

int choosePitch (int target, std::int64_t start, std::int64_t end, int role, const Composition& composition,
                 const SessionState& session, int previousPitch, bool openFifths, int requestedScale, float tension,
                 bool colour, const CollisionIndex& index)
{
    const auto& analysis = session.analysis;
    const auto* harmony = harmonyAt (analysis, start);
    // An explicit requested scale wins; otherwise open fifths force Auto, and failing that the
    // plan's effective scale applies.
    const int scale =
        requestedScale > 0 ? requestedScale : (openFifths ? Scale::Auto : composition.plan.effectiveScale);
    const auto anchor = anchorFor (composition, role, start);
    const bool counterpoint = composition.plan.ensembleLogic == EnsembleLogic::Counterpoint;
    const double t = tension;

    // Example: target 20 searches 28..32. Target 10 gives 28..22, which is empty, so the early
    // return below hands back 10; target 130 gives 118..108 and returns 127.
    const int lowest = std::max (lowestCandidatePitch, target - searchSpanSemitones);
    const int highest = std::min (highestCandidatePitch, target + searchSpanSemitones);
    if (lowest > highest)
        return asMidiPitch (target);

    // Every candidate pitch is probed over the same span: gather what sounds
    // there once, and settle the scale once per pitch class.
    const SpanCollisions collisions (start, end, composition, role, session, index);
    std::array<bool, 12> inScale {};
    for (int interval = 0; interval < 12; ++interval)
        inScale[static_cast<std::size_t> (interval)] = isScaleTone (interval, scale);

    double bestCost = noCostYet;
    std::optional<int> best;
    for (int pitch = lowest; pitch <= highest; ++pitch)
    {
        const int pitchClass = pitch % 12;
        // Interval above the tonic, wrapped to 0..11 even when negative: pitch class 2 with tonic
        // 9 gives -7, then 5.
        const int interval = ((pitchClass - analysis.tonic) % 12 + 12) % 12;
        if (! inScale[static_cast<std::size_t> (interval)])
            continue;
        // Open fifths under Auto admit only the tonic and the fifth.
        if (scale == Scale::Auto && openFifths && ! isRootOrFifth (interval))
            continue;

        // Floats are widened before any comparison, so a threshold means the
        // same real number however the value was stored.
        const double presence =
            harmony != nullptr ? static_cast<double> (harmony->chroma[static_cast<std::size_t> (pitchClass)])
                               : (analysis.pitchClassWeights[static_cast<std::size_t> (pitchClass)] > 0.0 ? 1.0 : 0.0);
        // Under Auto without open fifths, pitch classes the harmony barely holds are dropped,
        // except the tonic and fifth.
        if (scale == Scale::Auto && ! openFifths && presence < harmonyPresenceFloor && ! isRootOrFifth (interval))
            continue;

        // Example: no collisions, target 60, candidate 62 under an explicit scale, previous 64 and
        // presence 0.5 give 0.144 + 0.044 - 0.09 = 0.098.
        double cost = 3.0 * collisions.score (pitch, tension);
        cost += std::abs (pitch - target) * (scale > 0 ? 0.072 : 0.048);
        if (previousPitch >= 0)
            cost += std::abs (pitch - previousPitch) * 0.022;
        cost -= 0.18 * presence;

        if (anchor)
        {
            // The absolute distance modulo 12 treats the anchor as above or below alike; 3, 4, 8
            // and 9 are thirds and sixths.
            const int fromAnchor = std::abs (pitch - anchor->pitch) % 12;
            if (isIn (fromAnchor, { 3, 4, 8, 9 }))
                cost -= 0.16;
            if (counterpoint)
            {
                // Both the previous pitch and this candidate stand a fifth from the current anchor
                // pitch.
                if (fromAnchor == 7 && previousPitch >= 0 && std::abs (previousPitch - anchor->pitch) % 12 == 7)
                    cost += 0.45; // parallel fifths
                if (fromAnchor == 0)
                    cost += 0.4; // unison or octave with the anchor
                if (previousPitch >= 0 && anchor->motion != 0)
                {
                    // The product is negative only when the candidate moves opposite to the
                    // anchor's last step.
                    if ((pitch - previousPitch) * anchor->motion < 0)
                        cost -= 0.24; // contrary motion
                    else if (pitch == previousPitch)
                        cost -= 0.08; // oblique motion
                }
            }
        }

        // With colour and tension above 0.25, extensions (seconds, fourths, sixths, sevenths) are
        // rewarded in proportion to tension, and the tonic is penalised above 0.65. Below 0.25,
        // triad tones are rewarded instead, whether or not colour is on; exactly 0.25 gets
        // neither.
        if (colour && t > 0.25)
        {
            if (isIn (interval, { 2, 5, 9, 10, 11 }))
                cost -= 0.2 * t;
            if (interval == 0 && t > 0.65)
                cost += 0.08;
        }
        else if (t < 0.25)
        {
            if (isIn (interval, { 0, 3, 4, 7 }))
                cost -= 0.14;
        }

        // Strictly lower cost is needed to replace the best, so among equal costs the lowest
        // pitch, met first, stays.
        if (cost < bestCost)
        {
            bestCost = cost;
            best = pitch;
        }
    }
    // Without any candidate passing the filters, the target held to 0..127 is returned.
    return best ? *best : asMidiPitch (target);
}

int choosePitch (int target, std::int64_t start, std::int64_t end, int role, const Composition& composition,
                 const SessionState& session, int previousPitch, bool openFifths, int requestedScale, float tension,
                 bool colour)
{
    // Builds the index afresh on every call; a caller choosing many pitches against one
    // composition can reuse the other overload's index.
    return choosePitch (target, start, end, role, composition, session, previousPitch, openFifths, requestedScale,
                        tension, colour, CollisionIndex (composition, session));
}

} // namespace quorelle
