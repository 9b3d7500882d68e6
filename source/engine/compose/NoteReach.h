#pragma once

#include "engine/records/Events.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorelle
{

// Finds, for one probe [start, end), the notes of a list that a plain scan
// counts. The collision scans walk a list from its first note while the notes
// start before the probe ends, and count those that end after the probe
// starts; walking from the first note made each probe cost O(notes before it).
//
// A scan begins at firstToScan: every note before it ends at or before the
// probe's start and starts before its end, so the plain scan passes over it
// without effect (prefix maxima of max(end, start + 1), searched by halving).
// From there it walks on; when a note held for a long stretch leaves a run of
// notes that end too early, nextToScan jumps straight to the next note that
// counts (a max-tree over the ends), or to where the plain scan stops when
// that comes first. The same notes are visited in the same order either way,
// so the sums come out bit for bit the same.
class NoteReach
{
public:
    NoteReach() = default;
    explicit NoteReach (const std::vector<Note>& notes);

    std::size_t firstToScan (std::int64_t probeStart, std::int64_t probeEnd) const;

    // The first index at or after `from` whose note ends after probeStart, or
    // the first whose note starts at or after probeEnd (the plain scan stops
    // there), whichever comes first; size() when there is neither. `from` must
    // not lie past that stop, as it never does inside a scan.
    std::size_t nextToScan (std::size_t from, std::int64_t probeStart, std::int64_t probeEnd) const;

    std::size_t size() const noexcept { return reach.size(); }

private:
    std::size_t nextOverlapping (std::size_t from, std::int64_t probeStart) const;

    std::vector<std::int64_t> reach;        // prefix maxima of max(end, start + 1)
    std::vector<std::int64_t> latestStarts; // prefix maxima of the starts
    // Only a note that ends at or before its start can stop the plain scan
    // without ending after the probe's start; without one, the next note that
    // ends late enough never lies past the stop.
    bool hasInvertedNotes = false;
    std::size_t leaves = 1;
    std::vector<std::int64_t> endTree; // max-tree over the ends, leaves from index `leaves`
};

} // namespace quorelle
