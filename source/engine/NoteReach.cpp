/*
 * Builds the running maxima of max(end, start + 1) over a note list and binary-searches them for
 * the first note a collision scan has to visit.
 */
#include "engine/NoteReach.h"

#include <algorithm>
#include <limits>

namespace quorelle
{

NoteReach::NoteReach (const std::vector<Note>& notes)
{
    reach.reserve (notes.size());
    auto furthest = std::numeric_limits<std::int64_t>::min();
    for (const auto& note : notes)
    {
        // The start + 1 gives a zero-length or inverted note a reach past its own start; the
        // running maximum keeps the values non-decreasing, which upper_bound needs.
        furthest = std::max (furthest, std::max (note.end, note.start + 1));
        reach.push_back (furthest);
    }
}

std::size_t NoteReach::firstToScan (std::int64_t probeStart, std::int64_t probeEnd) const
{
    // Example: reaches {100, 300, 300, 500} with probe [250, 400) use threshold 250, so the scan
    // begins at index 1.
    const auto threshold = std::min (probeStart, probeEnd - 1);
    return static_cast<std::size_t> (std::upper_bound (reach.begin(), reach.end(), threshold) - reach.begin());
}

} // namespace quorelle
