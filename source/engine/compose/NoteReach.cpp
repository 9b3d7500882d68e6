/*
 * Speeds up the note scans of collision probes over one note list. It builds two non-decreasing
 * prefix-maximum arrays, searched with upper_bound, and a max segment tree over note ends. The
 * tree is padded to a power of two with the lowest tick value. firstToScan skips the prefix that
 * cannot count. nextToScan descends the tree to the next note ending after the probe start, capped
 * by where the plain scan would stop whenever some note ends at or before its start.
 */
#include "engine/compose/NoteReach.h"

#include <algorithm>
#include <limits>

namespace quorelle
{
namespace
{
// The lowest tick value fills the padding leaves and seeds the prefix maxima, so neither can ever
// exceed a probe start.
constexpr auto noTick = std::numeric_limits<std::int64_t>::min();

std::size_t firstAbove (const std::vector<std::int64_t>& ascending, std::int64_t value)
{
    // Returns the first index whose value is greater than `value`; this needs `ascending` to be
    // sorted, which prefix maxima always are.
    return static_cast<std::size_t> (std::upper_bound (ascending.begin(), ascending.end(), value) - ascending.begin());
}
} // namespace

NoteReach::NoteReach (const std::vector<Note>& notes)
{
    const auto count = notes.size();
    reach.reserve (count);
    latestStarts.reserve (count);
    auto furthest = noTick;
    auto latest = noTick;
    for (const auto& note : notes)
    {
        // Using start + 1 as a floor means an inverted note still counts as reaching past its own
        // start, so firstToScan never skips a note that starts at or after the probe's end.
        furthest = std::max (furthest, std::max (note.end, note.start + 1));
        latest = std::max (latest, note.start);
        reach.push_back (furthest);
        hasInvertedNotes = hasInvertedNotes || note.end <= note.start;
        latestStarts.push_back (latest);
    }

    // Leaves is the smallest power of two at least the note count, never below 1: 5 notes give 8
    // leaves and a 16-slot tree.
    while (leaves < count)
        leaves *= 2;
    endTree.assign (2 * leaves, noTick);
    for (std::size_t i = 0; i < count; ++i)
        endTree[leaves + i] = notes[i].end;
    // Each inner node holds the larger end of its two children; node 1 is the root and slot 0 is
    // unused.
    for (auto node = leaves - 1; node >= 1; --node)
        endTree[node] = std::max (endTree[2 * node], endTree[2 * node + 1]);
}

std::size_t NoteReach::firstToScan (std::int64_t probeStart, std::int64_t probeEnd) const
{
    // Skips every leading note whose running reach is at most min(probeStart, probeEnd - 1). For a
    // probe [100, 200) those notes all end by 100 and start before 200.
    return firstAbove (reach, std::min (probeStart, probeEnd - 1));
}

std::size_t NoteReach::nextToScan (std::size_t from, std::int64_t probeStart, std::int64_t probeEnd) const
{
    const auto next = nextOverlapping (from, probeStart);
    // A note that ends at or before its start can make the plain scan stop before the next
    // overlapping note; the first index whose running latest start reaches probeEnd marks that
    // stop.
    return hasInvertedNotes ? std::min (next, firstAbove (latestStarts, probeEnd - 1)) : next;
}

std::size_t NoteReach::nextOverlapping (std::size_t from, std::int64_t probeStart) const
{
    if (from >= size())
        return size();
    auto node = leaves + from;
    while (endTree[node] <= probeStart)
    {
        // Nothing here: climb while this is a right child, then step to the
        // subtree just right of it. Climbing out of the root leaves nothing.
        while ((node & 1) != 0)
            node >>= 1;
        if (node == 0)
            return size();
        ++node;
    }
    // Descends toward the leftmost leaf below this node whose end passes probeStart, taking the
    // left child whenever it has one.
    while (node < leaves)
        node = endTree[2 * node] > probeStart ? 2 * node : 2 * node + 1;
    // Padding leaves hold the lowest tick and are never chosen, so the result is a real note
    // index.
    return node - leaves;
}

} // namespace quorelle
