#pragma once

#include "engine/records/CompositionRecords.h"
#include "engine/compose/NoteReach.h"
#include "engine/records/SessionState.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorelle
{

// How much two sounding pitches clash over an overlap, as a share of the
// judged note's duration: seconds and sevenths weigh most (less beyond an
// octave and a second), the tritone less, everything else and anything beyond
// 28 semitones nothing. Tension softens both.
double intervalDissonance (int pitch, int otherPitch, std::int64_t overlapTicks, std::int64_t durationTicks,
                           float tension);

// The reaches of a composition's roles and of a session's sources, so that each
// collision probe costs O(log n + overlapping notes). Build it once for a
// composition and session; refresh a role after its notes change, before it is
// scanned again. A role whose note count no longer matches its reach is scanned
// from its first note (slow, never wrong).
class CollisionIndex
{
public:
    CollisionIndex (const Composition& composition, const SessionState& session);

    void refreshRole (const Composition& composition, int role);

    const NoteReach& role (int index) const { return roles[static_cast<std::size_t> (index)]; }
    const NoteReach& source (std::size_t index) const { return sources[index]; }
    std::size_t sourceCount() const noexcept { return sources.size(); }

private:
    std::array<NoteReach, roleCount> roles;
    std::vector<NoteReach> sources;
};

// The collision score of a note against the other roles of a composition below
// its voice count (dissonance, unisons and onset clashes) and against the
// session's source notes (dissonance only, drum channel 10 ignored).
double collisionScore (const Note& note, const Composition& composition, int ownRole, const SessionState& session,
                       float tension, const CollisionIndex& index);

// The same for a single probe; builds an index first, so it costs O(n). Repeated
// probes want the overload above.
double collisionScore (const Note& note, const Composition& composition, int ownRole, const SessionState& session,
                       float tension);

// The notes of the other roles and the sources that sound over one span,
// gathered once so that many pitches can be judged over it (the pitch chooser
// tries up to 25). score() gives, bit for bit, what collisionScore gives a
// note of that pitch over the span: the same terms summed in the same order.
class SpanCollisions
{
public:
    SpanCollisions (std::int64_t start, std::int64_t end, const Composition& composition, int ownRole,
                    const SessionState& session, const CollisionIndex& index);

    double score (int pitch, float tension) const;

    // One note sounding over the span: from another role (unisons and onset
    // clashes count) or from a source (only dissonance counts).
    struct Encounter
    {
        int pitch = 0;
        std::int64_t overlapTicks = 0;
        bool fromRole = false;
        bool onsetClash = false;
    };

private:
    std::vector<Encounter> encounters;
    std::int64_t durationTicks = 0;
    double clashWeight = 0.0;
};

} // namespace quorelle
