#include "engine/compose/NoteCleanup.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace quorelle
{
namespace
{
constexpr int midiPitchCount = 128;
constexpr std::size_t noNote = static_cast<std::size_t> (-1);

// Note order made total, so the survivor among otherwise equal notes never
// depends on the sort implementation.
bool before (const Note& a, const Note& b) noexcept
{
    return std::tie (a.start, a.pitch, a.end, a.velocity, a.channel) <
           std::tie (b.start, b.pitch, b.end, b.velocity, b.channel);
}
} // namespace

void cleanupRoleNotes (Role& role, std::int64_t regionTicks)
{
    auto& notes = role.notes;
    if (regionTicks <= 0)
    {
        notes.clear();
        return;
    }

    // Clamp first, so the walk below and the final order both see the notes
    // where they will end up: clamping after the sort could leave moved notes
    // out of order.
    for (auto& note : notes)
    {
        note.start = std::clamp<std::int64_t> (note.start, 0, regionTicks - 1);
        note.end = note.end <= note.start ? note.start + 1 : std::min (note.end, regionTicks);
    }
    std::sort (notes.begin(), notes.end(), before);

    std::array<std::size_t, midiPitchCount> lastOfPitch;
    lastOfPitch.fill (noNote);
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto pitch = notes[i].pitch;
        if (pitch < 0 || pitch >= midiPitchCount)
            continue; // not a MIDI pitch: nothing of its own to overlap
        auto& last = lastOfPitch[static_cast<std::size_t> (pitch)];
        if (last != noNote && notes[last].end > notes[i].start)
            notes[last].end = notes[i].start;
        last = i;
    }

    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const Note& n) { return n.end <= n.start; }),
                 notes.end());
}

} // namespace quorelle
