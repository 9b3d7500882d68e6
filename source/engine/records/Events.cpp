#include "engine/records/Events.h"

#include <algorithm>

namespace quorelle
{

bool noteBefore (const Note& a, const Note& b) noexcept
{
    if (a.start != b.start)
        return a.start < b.start;
    if (a.pitch != b.pitch)
        return a.pitch < b.pitch;
    return a.end < b.end;
}

void sortNotes (std::vector<Note>& notes)
{
    // Stable: notes equal in start, pitch and end keep their order, so the
    // result never depends on the sort implementation.
    std::stable_sort (notes.begin(), notes.end(), noteBefore);
}

void sortMetaEvents (std::vector<MetaEvent>& events)
{
    std::stable_sort (events.begin(), events.end(),
                      [] (const MetaEvent& a, const MetaEvent& b) { return a.tick < b.tick; });
}

} // namespace quorelle
