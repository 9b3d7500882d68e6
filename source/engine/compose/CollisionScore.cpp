#include "engine/compose/CollisionScore.h"

#include "engine/records/Enumerations.h"

#include <algorithm>
#include <cstdlib>

namespace quorelle
{
namespace
{
constexpr int widestCountedIntervalSemitones = 28;
constexpr int narrowSecondLimitSemitones = 14; // below: a second or seventh within an octave and a second
constexpr double unisonWeight = 0.85;
constexpr std::int64_t onsetClashTicks = 80;

double onsetClashWeight (int ensembleLogic) noexcept
{
    switch (ensembleLogic)
    {
    case EnsembleLogic::Interlock:
        return 0.34;
    case EnsembleLogic::Layer:
        return 0.02;
    default:
        return 0.14;
    }
}

constexpr std::size_t typicalEncounters = 32; // notes sounding over one span, reserved up front
constexpr int missesBeforeJump = 8;           // a run this long of notes that end too early is jumped over

// Visits, in list order, the notes a plain scan for the probe [probeStart,
// probeEnd) counts: from the first note while they start before the probe
// ends, those that end after it starts. A list whose reach no longer matches
// it (a stale index) is walked the plain way.
template <typename Visit>
void forEachOverlapping (const NoteReach& reach, const std::vector<Note>& notes, std::int64_t probeStart,
                         std::int64_t probeEnd, Visit&& visit)
{
    const bool indexed = reach.size() == notes.size();
    int misses = 0;
    for (auto i = indexed ? reach.firstToScan (probeStart, probeEnd) : std::size_t { 0 };
         i < notes.size() && notes[i].start < probeEnd;)
    {
        if (notes[i].end > probeStart)
        {
            visit (notes[i]);
            misses = 0;
            ++i;
        }
        else if (! indexed || ++misses < missesBeforeJump)
        {
            ++i;
        }
        else
        {
            i = reach.nextToScan (i + 1, probeStart, probeEnd);
            misses = 0;
        }
    }
}

int rolesInUse (const Composition& composition) noexcept
{
    return std::clamp (composition.voiceCount, 0, roleCount);
}
} // namespace

namespace
{
// Kept inside this file so that the scans, which call it for every note they
// meet, can have it inlined.
double dissonanceOf (int pitch, int otherPitch, std::int64_t overlapTicks, std::int64_t durationTicks, float tension)
{
    const int distance = std::abs (pitch - otherPitch);
    if (distance > widestCountedIntervalSemitones)
        return 0.0;
    const int pitchClassDistance = distance % 12;
    const bool secondOrSeventh = pitchClassDistance == 1 || pitchClassDistance == 11;
    if (! secondOrSeventh && pitchClassDistance != 6)
        return 0.0; // most pairs are consonant: skip the division
    const double share =
        static_cast<double> (overlapTicks) / static_cast<double> (std::max<std::int64_t> (1, durationTicks));
    const double t = tension;
    if (secondOrSeventh)
    {
        const double weight = distance < narrowSecondLimitSemitones ? 1.05 - 0.25 * t : 0.32 - 0.14 * t;
        return std::max (weight, 0.08) * share;
    }
    return std::max (0.35 - 0.16 * t, 0.05) * share;
}
} // namespace

double intervalDissonance (int pitch, int otherPitch, std::int64_t overlapTicks, std::int64_t durationTicks,
                           float tension)
{
    return dissonanceOf (pitch, otherPitch, overlapTicks, durationTicks, tension);
}

CollisionIndex::CollisionIndex (const Composition& composition, const SessionState& session)
{
    for (int r = 0; r < roleCount; ++r)
        refreshRole (composition, r);
    sources.reserve (session.sources.size());
    for (const auto& source : session.sources)
        sources.emplace_back (source.notes);
}

void CollisionIndex::refreshRole (const Composition& composition, int role)
{
    const auto slot = static_cast<std::size_t> (role);
    roles[slot] = NoteReach (composition.roles[slot].notes);
}

namespace
{
using Encounter = SpanCollisions::Encounter;

// Visits, roles in index order and then sources, every note that sounds over
// [start, end) outside the own role, in the order the collision sums take them.
template <typename Visit>
void forEachEncounter (std::int64_t start, std::int64_t end, const Composition& composition, int ownRole,
                       const SessionState& session, const CollisionIndex& index, Visit&& visit)
{
    for (int r = 0; r < rolesInUse (composition); ++r)
    {
        if (r == ownRole)
            continue;
        forEachOverlapping (index.role (r), composition.roles[static_cast<std::size_t> (r)].notes, start, end,
                            [&] (const Note& other)
                            {
                                visit (Encounter { other.pitch,
                                                   std::min (end, other.end) - std::max (start, other.start), true,
                                                   std::abs (other.start - start) < onsetClashTicks });
                            });
    }

    const NoteReach unindexed;
    for (std::size_t s = 0; s < session.sources.size(); ++s)
    {
        const auto& source = session.sources[s];
        const auto shift = source.offset;
        // A source the index does not know is walked the plain way.
        const auto& reach = s < index.sourceCount() ? index.source (s) : unindexed;
        forEachOverlapping (
            reach, source.notes, start - shift, end - shift,
            [&] (const Note& other)
            {
                if (other.channel == drumChannel)
                    return;
                visit (Encounter { other.pitch,
                                   std::min (end, other.end + shift) - std::max (start, other.start + shift), false,
                                   false });
            });
    }
}

// Adds one encounter's terms to the running score one by one, so every way of
// scoring sums them in the same order.
void addEncounter (double& score, int pitch, const Encounter& other, std::int64_t duration, float tension,
                   double clashWeight)
{
    score += dissonanceOf (pitch, other.pitch, other.overlapTicks, duration, tension);
    if (! other.fromRole)
        return;
    if (other.pitch == pitch)
        score += static_cast<double> (other.overlapTicks) * unisonWeight /
                 static_cast<double> (std::max<std::int64_t> (1, duration));
    if (other.onsetClash)
        score += clashWeight;
}
} // namespace

double collisionScore (const Note& note, const Composition& composition, int ownRole, const SessionState& session,
                       float tension, const CollisionIndex& index)
{
    const auto duration = note.end - note.start;
    const double clashWeight = onsetClashWeight (composition.plan.ensembleLogic);
    double score = 0.0;
    forEachEncounter (note.start, note.end, composition, ownRole, session, index,
                      [&] (const Encounter& other)
                      { addEncounter (score, note.pitch, other, duration, tension, clashWeight); });
    return score;
}

SpanCollisions::SpanCollisions (std::int64_t start, std::int64_t end, const Composition& composition, int ownRole,
                                const SessionState& session, const CollisionIndex& index)
    : durationTicks (end - start), clashWeight (onsetClashWeight (composition.plan.ensembleLogic))
{
    encounters.reserve (typicalEncounters);
    forEachEncounter (start, end, composition, ownRole, session, index,
                      [this] (const Encounter& other) { encounters.push_back (other); });
}

double SpanCollisions::score (int pitch, float tension) const
{
    double score = 0.0;
    for (const auto& other : encounters)
        addEncounter (score, pitch, other, durationTicks, tension, clashWeight);
    return score;
}

double collisionScore (const Note& note, const Composition& composition, int ownRole, const SessionState& session,
                       float tension)
{
    return collisionScore (note, composition, ownRole, session, tension, CollisionIndex (composition, session));
}

} // namespace quorelle
