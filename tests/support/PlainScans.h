#pragma once

// Reference scans written exactly as the composer describes them: every note
// list walked from its first note. The engine's indexed scans must agree with
// them bit for bit; differential tests compare the two on random fixtures.

#include "engine/compose/CollisionScore.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/Enumerations.h"
#include "engine/records/SessionState.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace quorelle::test
{

inline double plainCollisionScore (const Note& n, const Composition& composition, int ownRole,
                                   const SessionState& session, float tension)
{
    const auto duration = n.end - n.start;
    const double clash = composition.plan.ensembleLogic == EnsembleLogic::Interlock ? 0.34
                         : composition.plan.ensembleLogic == EnsembleLogic::Layer   ? 0.02
                                                                                    : 0.14;
    double score = 0.0;
    for (int r = 0; r < composition.voiceCount; ++r)
    {
        if (r == ownRole)
            continue;
        for (const auto& other : composition.roles[static_cast<std::size_t> (r)].notes)
        {
            if (other.start >= n.end)
                break;
            if (other.end <= n.start)
                continue;
            const auto overlap = std::min (n.end, other.end) - std::max (n.start, other.start);
            score += intervalDissonance (n.pitch, other.pitch, overlap, duration, tension);
            if (other.pitch == n.pitch)
                score +=
                    static_cast<double> (overlap) * 0.85 / static_cast<double> (std::max<std::int64_t> (1, duration));
            if (std::abs (other.start - n.start) < 80)
                score += clash;
        }
    }
    for (const auto& source : session.sources)
        for (const auto& other : source.notes)
        {
            if (other.start + source.offset >= n.end)
                break;
            if (other.end + source.offset > n.start && other.channel != 10)
                score += intervalDissonance (n.pitch, other.pitch,
                                             std::min (n.end, other.end + source.offset) -
                                                 std::max (n.start, other.start + source.offset),
                                             duration, tension);
        }
    return score;
}

// Whether no V1 onset lies within 89 ticks of the note, scanning V1 from its start.
inline bool plainInterlocked (const Note& n, const std::vector<Note>& anchor)
{
    for (const auto& a : anchor)
    {
        if (std::abs (a.start - n.start) < 90)
            return false;
        if (a.start - n.start > 90)
            return true;
    }
    return true;
}

// Random notes in note order over a region; one in twelve is held for a long
// stretch, the case that defeats scans that skip by start. One in nine is on
// the drum channel; with `degenerate`, one in forty ends at or before its start.
inline std::vector<Note> randomNotes (std::mt19937_64& random, int count, std::int64_t region, int channel,
                                      bool degenerate)
{
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
    {
        const auto start = static_cast<std::int64_t> (random() % static_cast<std::uint64_t> (region));
        auto length = random() % 12 == 0 ? static_cast<std::int64_t> (random() % 200000) + 1
                                         : static_cast<std::int64_t> (random() % 1500) + 1;
        if (degenerate && random() % 40 == 0)
            length = -static_cast<std::int64_t> (random() % 3);
        notes.push_back (Note { start, start + length, 40 + static_cast<int> (random() % 40),
                                1 + static_cast<int> (random() % 127), random() % 9 == 0 ? 10 : channel });
    }
    sortNotes (notes);
    return notes;
}

} // namespace quorelle::test
