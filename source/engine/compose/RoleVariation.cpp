/*
 * Makes a varied copy of one role by nudging a share of its notes along up to four dimensions.
 * varyRole first copies the current composition's role into the candidate and then walks the notes
 * in order. It skips fixed positions and draws a chance per note, sending each chosen note through
 * Variation's methods in the order groove, pitch, shape, structure. A note counts as changed only
 * when one of its compared fields differs afterwards. The walk stops once enough notes have
 * changed, and then the whole role is cleaned up.
 */
#include "engine/compose/RoleVariation.h"

#include "engine/analysis/GridLookup.h"
#include "engine/compose/NoteCleanup.h"
#include "engine/compose/PitchChoice.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
// Serves as both the target fraction of notes and the chance per note. With distance 0.5 the share
// is 0.24, so a 20-note role wants ceil(4.8) = 5 changes.
constexpr double changeShareOfDistance = 0.48;
constexpr int untouchedEvery = 8;       // notes 0, 8, 16, ... stay
constexpr int structureNoteInEight = 7; // Structure moves notes 7, 15, 23, ...
constexpr std::int64_t widestGrooveShiftTicks = 120;
constexpr double doubledGrooveFromDistance = 0.65;
constexpr double raisedStepFromTension = 0.6;
constexpr int pitchStepSemitones = 2;
// Only the width matters: with distance 1, velocity moves up to 20 either way before the clamp to
// 25..118.
constexpr double velocitySwing = -20.0;
constexpr int lowestVelocity = 25;
constexpr int highestVelocity = 118;
// The length is scaled by a factor between 1 - 0.28 x distance and 1 + 0.28 x distance.
constexpr double lengthSwing = 0.28;

enum Dimension
{
    groove = 0,
    pitches,
    shape,
    structure
};

// Only these five fields decide whether a note counts toward the change total.
bool sameNote (const Note& a, const Note& b) noexcept
{
    return a.start == b.start && a.end == b.end && a.pitch == b.pitch && a.velocity == b.velocity &&
           a.channel == b.channel;
}

// Moves the note's start by `shift` inside the region; its end follows but
// never before the new start nor past the region.
void moveNote (Note& note, std::int64_t shift, std::int64_t regionTicks, bool clampStartBelow)
{
    // A start shifted to 990 in a region of 1000 ticks with an old end of 1070 ends at min(1000,
    // max(991, 1070)) = 1000.
    note.start = clampStartBelow ? std::clamp<std::int64_t> (note.start + shift, 0, regionTicks - 1)
                                 : std::min (note.start + shift, regionTicks - 1);
    note.end = std::min (regionTicks, std::max (note.start + 1, note.end + shift));
}

struct Variation
{
    Composition& candidate;
    int role;
    const AttemptInputs& inputs;
    AttemptRandom& random;
    const CollisionIndex& index;
    double distance;
    // A scratch Bar lent to composerBarAt on each lookup.
    Bar standIn {};

    const TrackDna& analysis() const { return inputs.session.analysis; }
    bool pad() const { return inputs.request.effectiveArchitecture == CreateMode::Pad; }

    std::int64_t gridShift (const Note& note, int steps)
    {
        const auto& bar = composerBarAt (analysis(), note.start, standIn);
        return snapToGrid (note.start, bar, inputs.grid.gridTicks, steps) - note.start;
    }

    void moveOnset (Note& note)
    {
        std::int64_t shift = 0;
        if (! analysis().audioOnly)
        {
            // For MIDI analysis: with a rhythm period of 480 the reach is 96, so distance 0.5 and
            // u = 0.75 shift the onset by 24 ticks.
            const double u = random.uniform();
            const auto reach = std::min (candidate.plan.rhythmPeriod / 5, widestGrooveShiftTicks);
            shift = static_cast<std::int64_t> (static_cast<double> (reach) * (2.0 * u - 1.0) * distance);
        }
        else if (! pad())
        {
            // For audio-only analysis the note moves one grid step, or two from distance 0.65 up.
            // An audio-only pad gets no shift, so moveNote only clamps it.
            int steps = random.next() % 2 == 1 ? 1 : -1;
            if (distance >= doubledGrooveFromDistance)
                steps *= 2;
            shift = gridShift (note, steps);
        }
        moveNote (note, shift, analysis().length, true);
    }

    void changePitch (std::vector<Note>& notes, std::size_t j)
    {
        const auto& plan = candidate.plan;
        const bool identity = inputs.intent.identity;
        // Under identity, a role request leaves a single-note role's pitch as it is.
        if (inputs.request.roleRequest && notes.size() == 1 && identity)
            return;
        int raise = 0;
        // The one-in-three draw is taken only when tension exceeds 0.6, so tension changes how
        // many random numbers a note consumes.
        if (static_cast<double> (plan.tension) > raisedStepFromTension && random.next() % 3 == 0)
            raise = 1;
        const int step = random.next() % 2 == 1 ? pitchStepSemitones : -pitchStepSemitones;
        auto& note = notes[j];
        const int previous = j > 0 ? notes[j - 1].pitch : -1;
        const int old = note.pitch;
        const int chosen =
            choosePitch (old + step + raise, note.start, note.end, role, candidate, inputs.session, previous,
                         inputs.request.openFifths, plan.scale, plan.tension, role == 2, index);
        // With identity the line keeps its contour: a pitch that would cross
        // the previous note's pitch stays where it was.
        const bool crosses = (chosen - previous) * (old - previous) < 0;
        // The first and last notes are exempt and may cross.
        if (identity && j > 0 && j + 1 < notes.size() && crosses)
            return;
        note.pitch = chosen;
    }

    void reshape (Note& note)
    {
        const double u = random.uniform();
        note.velocity = std::clamp (note.velocity - static_cast<int> ((2.0 * u - 1.0) * velocitySwing * distance),
                                    lowestVelocity, highestVelocity);
        const double w = random.uniform();
        const auto length = note.end - note.start;
        const auto scaled =
            static_cast<std::int64_t> (((2.0 * w - 1.0) * lengthSwing * distance + 1.0) * static_cast<double> (length));
        note.end = std::min (analysis().length, note.start + std::max<std::int64_t> (1, scaled));
    }

    void restructure (Note& note)
    {
        // Single precision, as the shift has always been taken.
        auto shift = static_cast<std::int64_t> (static_cast<float> (candidate.plan.rhythmPeriod) *
                                                inputs.intent.distance * 0.5f);
        if (analysis().audioOnly)
        {
            // For audio the shift is rounded down to whole grid steps. With a grid of 240, the 120
            // above gives 0 steps and the note stays.
            const auto steps = shift / inputs.grid.gridTicks;
            shift = pad() || steps == 0 ? 0 : gridShift (note, static_cast<int> (steps));
        }
        moveNote (note, shift, analysis().length, false);
    }
};
} // namespace

void varyRole (Composition& candidate, int role, const AttemptInputs& inputs, AttemptRandom& random,
               const CollisionIndex& index)
{
    const auto slot = static_cast<std::size_t> (role);
    auto& target = candidate.roles[slot];
    // The copy replaces whatever this slot held, controls included.
    target = inputs.session.composition.roles[slot];
    auto& notes = target.notes;

    const auto& dimensions = inputs.intent.dimensions;
    const double distance = inputs.intent.distance;
    const double share = distance * changeShareOfDistance;
    const auto count = notes.size();
    // A negative distance wants no change (and must not wrap round).
    const auto wanted = static_cast<std::size_t> (std::max (0.0, std::ceil (static_cast<double> (count) * share)));
    // Lets a role request change a role of zero or one notes even at index 0.
    const bool singleNoteMayChange = inputs.request.roleRequest && count <= 1;

    Variation variation { candidate, role, inputs, random, index, distance };
    std::size_t changes = 0;
    // A drawn note left unchanged by every method does not count, so later notes keep their
    // chance.
    for (std::size_t j = 0; changes < wanted && j < count; ++j)
    {
        throwIfCancelled (inputs.cancel);
        if (j % untouchedEvery == 0 && ! singleNoteMayChange)
            continue;
        // This draw is taken for every note not skipped, even when no dimension is selected.
        if (random.uniform() > share)
            continue;

        const auto before = notes[j];
        if (dimensions[groove])
            variation.moveOnset (notes[j]);
        if (dimensions[pitches])
            variation.changePitch (notes, j);
        if (dimensions[shape])
            variation.reshape (notes[j]);
        if (dimensions[structure] && j % untouchedEvery == structureNoteInEight)
            variation.restructure (notes[j]);
        if (! sameNote (before, notes[j]))
            ++changes;
    }

    // Moves can reorder notes, push them onto each other or shorten them, so the role is tidied
    // against the region length last.
    cleanupRoleNotes (target, inputs.session.analysis.length);
}

} // namespace quorelle
