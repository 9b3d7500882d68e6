/*
 * Scores how badly one note clashes with the other roles of a composition and with the session's
 * source notes. Each overlap adds interval dissonance scaled by its share of the note's length;
 * overlaps with other roles also add a unison penalty and a weight for onsets that nearly
 * coincide. CollisionIndex keeps one NoteReach per role and per source so scans skip notes that
 * end too early; after a role's notes change, refreshRole must rebuild its entry, and an entry
 * whose size no longer matches its list is ignored in favour of a scan from the first note.
 */
#include "engine/CollisionScore.h"

#include "engine/Enumerations.h"

#include <algorithm>
#include <cstdlib>

namespace quorelle
{
namespace
{
constexpr int drumChannel = 10;
constexpr int widestCountedIntervalSemitones = 28;
constexpr int narrowSecondLimitSemitones = 14; // below: a second or seventh within an octave and a second
constexpr double unisonWeight = 0.85;
constexpr std::int64_t onsetClashTicks = 80;

// Interlock penalises onsets that nearly coincide most and Layer hardly at all; every other logic
// gets the middle weight.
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

// A size mismatch means the index is stale for this list, so the scan falls back to index 0, which
// is slower but gives the same result.
std::size_t scanStart (const NoteReach& reach, const std::vector<Note>& notes, std::int64_t probeStart,
                       std::int64_t probeEnd)
{
    return reach.size() == notes.size() ? reach.firstToScan (probeStart, probeEnd) : 0;
}

// Roles at or past voiceCount are never scored, and a negative count scores no role.
int rolesInUse (const Composition& composition) noexcept
{
    return std::clamp (composition.voiceCount, 0, roleCount);
}
} // namespace

// Only minor seconds or major sevenths (pitch-class distance 1 or 11) and tritones (6) score;
// other intervals, and any gap over 28 semitones, give zero.
double intervalDissonance (int pitch, int otherPitch, std::int64_t overlapTicks, std::int64_t durationTicks,
                           float tension)
{
    const int distance = std::abs (pitch - otherPitch);
    if (distance > widestCountedIntervalSemitones)
        return 0.0;
    const double share =
        static_cast<double> (overlapTicks) / static_cast<double> (std::max<std::int64_t> (1, durationTicks));
    const double t = tension;
    const int pitchClassDistance = distance % 12;
    if (pitchClassDistance == 1 || pitchClassDistance == 11)
    {
        // Example: a minor second (distance 1) at tension 0.5 overlapping 240 of 480 ticks gives
        // 0.925 × 0.5 = 0.4625; a distance of 23 at tension 1 gives 0.18. The 0.08 floor keeps a
        // high tension from removing the clash.
        const double weight = distance < narrowSecondLimitSemitones ? 1.05 - 0.25 * t : 0.32 - 0.14 * t;
        return std::max (weight, 0.08) * share;
    }
    // A tritone weighs 0.35 at tension 0 and 0.19 at tension 1, floored at 0.05.
    if (pitchClassDistance == 6)
        return std::max (0.35 - 0.16 * t, 0.05) * share;
    return 0.0;
}

// Every role slot gets a reach, whatever voiceCount says, so later changes to the voice count need
// no rebuild.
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
    // The role must lie in [0, roleCount); nothing here checks it.
    const auto slot = static_cast<std::size_t> (role);
    roles[slot] = NoteReach (composition.roles[slot].notes);
}

double collisionScore (const Note& note, const Composition& composition, int ownRole, const SessionState& session,
                       float tension, const CollisionIndex& index)
{
    const auto duration = note.end - note.start;
    const double clashWeight = onsetClashWeight (composition.plan.ensembleLogic);
    double score = 0.0;

    for (int r = 0; r < rolesInUse (composition); ++r)
    {
        if (r == ownRole)
            continue;
        const auto& notes = composition.roles[static_cast<std::size_t> (r)].notes;
        // The scan assumes each role's notes are sorted by start, since it stops at the first note
        // starting at or after the probe's end.
        for (auto i = scanStart (index.role (r), notes, note.start, note.end);
             i < notes.size() && notes[i].start < note.end; ++i)
        {
            const auto& other = notes[i];
            // The reach only skips a leading run, so later notes that end before the probe still
            // have to be skipped here.
            if (other.end <= note.start)
                continue;
            const auto overlap = std::min (note.end, other.end) - std::max (note.start, other.start);
            score += intervalDissonance (note.pitch, other.pitch, overlap, duration, tension);
            if (other.pitch == note.pitch)
                score += static_cast<double> (overlap) * unisonWeight /
                         static_cast<double> (std::max<std::int64_t> (1, duration));
            // Onsets within 80 ticks on either side count once per such note, whatever the pitch
            // or the length of the overlap.
            if (std::abs (other.start - note.start) < onsetClashTicks)
                score += clashWeight;
        }
    }

    // Source notes are moved into composition time by adding the source's offset; the probe is
    // shifted back by the same offset to search the source's own list.
    for (std::size_t s = 0; s < session.sources.size(); ++s)
    {
        const auto& source = session.sources[s];
        const auto& notes = source.notes;
        const auto shift = source.offset;
        const auto first = s < index.sourceCount()
                               ? scanStart (index.source (s), notes, note.start - shift, note.end - shift)
                               : std::size_t { 0 };
        for (auto i = first; i < notes.size() && notes[i].start + shift < note.end; ++i)
        {
            const auto start = notes[i].start + shift;
            const auto end = notes[i].end + shift;
            // Notes on channel 10 are left out, and sources add neither the unison nor the onset
            // term.
            if (end <= note.start || notes[i].channel == drumChannel)
                continue;
            const auto overlap = std::min (note.end, end) - std::max (note.start, start);
            score += intervalDissonance (note.pitch, notes[i].pitch, overlap, duration, tension);
        }
    }
    return score;
}

double collisionScore (const Note& note, const Composition& composition, int ownRole, const SessionState& session,
                       float tension)
{
    // Builds a whole index on every call; code that probes many notes should build one index and
    // use the six-argument form.
    return collisionScore (note, composition, ownRole, session, tension, CollisionIndex (composition, session));
}

} // namespace quorelle
