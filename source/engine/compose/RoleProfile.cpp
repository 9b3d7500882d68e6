/*
 * Profiles a role by its average collision, onset strength and low-register percussive weight.
 * variationPenalty admits a varied role only within fixed allowances of a base profile and its
 * source fit, and then returns a weighted cost. earlierVersions gathers the current role plus the
 * same role from saved candidates whose other roles match exactly. isDistinctVersion decides
 * whether a variation differs audibly from one of those versions.
 */
#include "engine/compose/RoleProfile.h"

#include "engine/compose/CollisionScore.h"
#include "engine/analysis/GridLookup.h"

#include <algorithm>
#include <cstdlib>

namespace quorelle
{
namespace
{
// Notes below this MIDI pitch count toward the low percussive measure, and only when groove
// confidence reaches 0.5.
constexpr int lowPitchBelow = 55;
constexpr double confidentGroove = 0.5;

// How much worse than the base each measure may get before a variation is refused outright.
constexpr double collisionAllowance = 0.035;
constexpr double onsetAllowance = 0.05;
constexpr double lowPercussiveAllowance = 0.025;
constexpr double sourceFitAllowance = 0.035;

// Start or length changes of 30 ticks or more, or velocity changes of 8 or more, count as audible.
constexpr std::int64_t audibleShiftTicks = 30;
constexpr int audibleVelocityStep = 8;
// One audible difference is required for every 25 notes, rounded up.
constexpr std::size_t notesPerRequiredDifference = 25;

// Requires equal length and every field equal in the same order, so a reordered list counts as
// different.
bool sameNotes (const std::vector<Note>& a, const std::vector<Note>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const Note& x, const Note& y)
                       {
                           return x.start == y.start && x.end == y.end && x.pitch == y.pitch &&
                                  x.velocity == y.velocity && x.channel == y.channel;
                       });
}

bool sameControls (const std::vector<ControlEvent>& a, const std::vector<ControlEvent>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const ControlEvent& x, const ControlEvent& y) {
                           return x.tick == y.tick && x.channel == y.channel && x.controller == y.controller &&
                                  x.value == y.value;
                       });
}
} // namespace

RoleProfile roleProfile (const Composition& composition, int role, const SessionState& session)
{
    const auto& analysis = session.analysis;
    const auto& notes = composition.roles[static_cast<std::size_t> (role)].notes;
    const CollisionIndex index (composition, session);
    // Without a confident groove the low percussive sum stays at its starting value.
    const bool countLows = analysis.grooveConfidence >= confidentGroove;

    RoleProfile sums;
    for (const auto& note : notes)
    {
        sums.collision += collisionScore (note, composition, role, session, composition.plan.tension, index);
        sums.onset += static_cast<double> (onsetStrengthAt (analysis, note.start));
        if (countLows && note.pitch < lowPitchBelow)
            sums.lowPercussive += static_cast<double> (percussiveWeightAt (analysis, note.start));
    }
    // Zero or one note divides by 1, so a single note reports its own values.
    const double divisor = notes.size() < 2 ? 1.0 : static_cast<double> (notes.size());
    return { sums.collision / divisor, sums.onset / divisor, sums.lowPercussive / divisor };
}

std::optional<double> variationPenalty (const RoleProfile& varied, const RoleProfile& base, double variedSourceFit,
                                        double currentSourceFit)
{
    // Example: base collision 0.10 and varied 0.14 exceed 0.135, so the variation is refused; a
    // source fit falling by more than 0.035 is refused likewise.
    if (varied.collision > base.collision + collisionAllowance || varied.onset > base.onset + onsetAllowance ||
        varied.lowPercussive > base.lowPercussive + lowPercussiveAllowance ||
        currentSourceFit - variedSourceFit > sourceFitAllowance)
        return std::nullopt;
    // Example: collision +0.02 and onset -0.04 give 0.024 - 0.01 = 0.014; improvements can make
    // the penalty negative.
    return 1.2 * (varied.collision - base.collision) + 0.25 * (varied.onset - base.onset) +
           0.75 * (varied.lowPercussive - base.lowPercussive);
}

std::vector<const Role*> earlierVersions (const SessionState& session, const Intent& intent, int role)
{
    const auto& current = session.composition;
    const auto slot = static_cast<std::size_t> (role);
    // The current role is always the first version, so the list is never empty.
    std::vector<const Role*> versions { &current.roles[slot] };
    for (const auto& saved : session.candidates)
    {
        // Only candidates from the same analysis, voice count, family and length can hold an
        // earlier version.
        if (saved.sourceHash != session.analysis.hash || saved.voiceCount != intent.voices ||
            saved.family != current.family || saved.length != current.length)
            continue;
        bool othersEqual = true;
        // Every other role in use must match in notes and controls exactly; the role being varied
        // is not compared.
        for (int j = 0; j < intent.voices && j < roleCount && othersEqual; ++j)
        {
            if (j == role)
                continue;
            const auto& mine = current.roles[static_cast<std::size_t> (j)];
            const auto& theirs = saved.roles[static_cast<std::size_t> (j)];
            othersEqual = sameNotes (mine.notes, theirs.notes) && sameControls (mine.controls, theirs.controls);
        }
        if (othersEqual)
            versions.push_back (&saved.roles[slot]);
    }
    return versions;
}

bool isDistinctVersion (const std::vector<Note>& varied, const std::vector<Note>& earlier)
{
    const auto n = varied.size();
    // A different note count is distinct at once, without any note comparison.
    if (n != earlier.size())
        return true;
    // Example: 25 notes need 1 difference and 26 need 2; an empty list still needs 1, so two empty
    // lists are never distinct.
    const auto required = std::max<std::size_t> (1, (n + notesPerRequiredDifference - 1) / notesPerRequiredDifference);
    std::size_t differing = 0;
    // Notes are paired by index, and the walk stops once enough differences are found.
    for (std::size_t i = 0; i < n && differing < required; ++i)
    {
        const auto& a = varied[i];
        const auto& b = earlier[i];
        if (a.pitch != b.pitch || std::abs (a.start - b.start) >= audibleShiftTicks ||
            std::abs ((a.end - a.start) - (b.end - b.start)) >= audibleShiftTicks ||
            std::abs (a.velocity - b.velocity) >= audibleVelocityStep)
            ++differing;
    }
    return differing >= required;
}

} // namespace quorelle
