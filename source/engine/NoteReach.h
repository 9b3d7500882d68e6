#pragma once

#include "engine/Events.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorelle
{

// Where a scan of a note list for one probe has to begin. The scans of the
// collision score walk a list from its first note while the notes start before
// the probe ends and count those that overlap it; starting every scan at the
// first note made each probe cost O(notes before it). This keeps the prefix
// maxima of max(end, start + 1): every note before the first index whose value
// passes min(probe start, probe end - 1) ends at or before the probe's start
// and starts before its end, so the plain scan would have walked over it
// without effect. Beginning there visits the same notes in the same order, and
// the sums come out bit for bit the same.
class NoteReach
{
public:
    NoteReach() = default;
    explicit NoteReach (const std::vector<Note>& notes);

    // The first index a scan for the probe [probeStart, probeEnd) must look at,
    // in the list's own tick space.
    std::size_t firstToScan (std::int64_t probeStart, std::int64_t probeEnd) const;

    std::size_t size() const noexcept { return reach.size(); }

private:
    std::vector<std::int64_t> reach;
};

} // namespace quorelle
