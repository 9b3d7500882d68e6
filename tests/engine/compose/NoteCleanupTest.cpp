/*
 * Tests cleanupRoleNotes, which reshapes a role's notes so they are sorted, free of duplicates,
 * free of same-pitch overlaps and inside a region of the given length. A table of cases checks
 * each rule with exact results, another case pins which duplicate survives, and a randomized check
 * confirms the invariants across many messy inputs.
 */
#include "engine/compose/NoteCleanup.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

namespace quorelle
{
namespace
{
using test::note;

// Projects notes onto start, end, pitch and velocity so whole lists compare in one assertion;
// channel is left out.
std::vector<std::tuple<std::int64_t, std::int64_t, int, int>> shape (const std::vector<Note>& notes)
{
    std::vector<std::tuple<std::int64_t, std::int64_t, int, int>> out;
    for (const auto& n : notes)
        out.emplace_back (n.start, n.end, n.pitch, n.velocity);
    return out;
}

Role roleOf (std::vector<Note> notes)
{
    Role role;
    role.notes = std::move (notes);
    return role;
}

struct CleanupCase
{
    const char* what;
    std::vector<Note> notes;
    std::int64_t length;
    std::vector<std::tuple<std::int64_t, std::int64_t, int, int>> expected;
};

// Velocities default to 100. A start at or past the length moves to length − 1 and lasts one tick
// (3840 becomes 3839 to 3840 when the length is 3840). A same-pitch note is cut where the next one
// starts: 0–1000 becomes 0–500. A length of 0 keeps nothing.
const CleanupCase cleanupCases[] = {
    { "sorts by start, pitch and end",
      { note (960, 1200, 60), note (0, 480, 64), note (0, 240, 62), note (0, 100, 67) },
      3840,
      { { 0, 240, 62, 100 }, { 0, 480, 64, 100 }, { 0, 100, 67, 100 }, { 960, 1200, 60, 100 } } },
    { "equal pitch and start keep one note",
      { note (0, 480, 60, 90), note (0, 480, 60, 70) },
      3840,
      { { 0, 480, 60, 90 } } },
    { "a longer duplicate at the same start survives",
      { note (0, 960, 60), note (0, 480, 60) },
      3840,
      { { 0, 960, 60, 100 } } },
    { "same-pitch overlaps are cut back",
      { note (0, 1000, 60), note (500, 900, 60), note (600, 700, 62) },
      3840,
      { { 0, 500, 60, 100 }, { 500, 900, 60, 100 }, { 600, 700, 62, 100 } } },
    { "touching notes stay",
      { note (0, 500, 60), note (500, 900, 60) },
      3840,
      { { 0, 500, 60, 100 }, { 500, 900, 60, 100 } } },
    { "a note at the end is moved inside and lasts a tick",
      { note (3840, 4000, 60) },
      3840,
      { { 3839, 3840, 60, 100 } } },
    { "a note beyond the end likewise",
      { note (5000, 6000, 60), note (100, 200, 64) },
      3840,
      { { 100, 200, 64, 100 }, { 3839, 3840, 60, 100 } } },
    { "ends are held to the region", { note (3000, 9000, 60) }, 3840, { { 3000, 3840, 60, 100 } } },
    { "zero and negative lengths become a tick",
      { note (100, 100, 60), note (200, 150, 62) },
      3840,
      { { 100, 101, 60, 100 }, { 200, 201, 62, 100 } } },
    { "negative starts move to 0",
      { note (-50, 100, 64), note (0, 30, 60) },
      3840,
      { { 0, 30, 60, 100 }, { 0, 100, 64, 100 } } },
    { "notes pushed to the end meet and keep one of each pitch",
      { note (3900, 4000, 60), note (4100, 4200, 60), note (3840, 3841, 55) },
      3840,
      { { 3839, 3840, 55, 100 }, { 3839, 3840, 60, 100 } } },
    { "clamped notes are sorted where they land",
      { note (5000, 5100, 48), note (3839, 3840, 72), note (4000, 4100, 60) },
      3840,
      { { 3839, 3840, 48, 100 }, { 3839, 3840, 60, 100 }, { 3839, 3840, 72, 100 } } },
    { "an empty region keeps nothing", { note (0, 100, 60) }, 0, {} },
};

TEST (NoteCleanup, ShapesARoleForItsRegion)
{
    for (const auto& c : cleanupCases)
    {
        auto role = roleOf (c.notes);
        cleanupRoleNotes (role, c.length);
        EXPECT_EQ (shape (role.notes), c.expected) << c.what;
    }
}

TEST (NoteCleanup, KeepsTheHigherVelocityThenChannelOfIdenticalNotes)
{
    // Velocities 70, 90 and 90 on channels 2, 1 and 3: the higher velocity wins, then the higher
    // channel breaks the tie.
    auto role = roleOf ({ note (0, 480, 60, 70, 2), note (0, 480, 60, 90, 1), note (0, 480, 60, 90, 3) });
    cleanupRoleNotes (role, 3840);
    ASSERT_EQ (role.notes.size(), 1u);
    EXPECT_EQ (role.notes[0].velocity, 90);
    EXPECT_EQ (role.notes[0].channel, 3);
}

TEST (NoteCleanup, LeavesEveryRoleInOrderInsideAndWithoutSamePitchOverlaps)
{
    // Fixed seed so any failure repeats.
    std::mt19937_64 random (99);
    for (int trial = 0; trial < 200; ++trial)
    {
        // Lengths 1 to 20000.
        const auto length = static_cast<std::int64_t> (random() % 20000) + 1;
        std::vector<Note> notes;
        for (int i = 0; i < 60; ++i)
        {
            // Starts from −2000, durations from −200 and only five pitches, so negative, inverted,
            // out-of-region and colliding notes all occur.
            const auto start = static_cast<std::int64_t> (random() % 24000) - 2000;
            notes.push_back (note (start, start + static_cast<std::int64_t> (random() % 3000) - 200,
                                   60 + static_cast<int> (random() % 5), 1 + static_cast<int> (random() % 127),
                                   1 + static_cast<int> (random() % 3)));
        }
        auto role = roleOf (notes);
        cleanupRoleNotes (role, length);
        const auto& out = role.notes;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_GE (out[i].start, 0);
            EXPECT_LT (out[i].start, out[i].end);
            EXPECT_LE (out[i].end, length);
            if (i > 0)
            {
                // No neighbour may sort before the one ahead of it by the cleanup's own ordering.
                EXPECT_FALSE (noteBefore (out[i], out[i - 1])) << "trial " << trial << " note " << i;
            }
            // Starts are sorted, so the scan can stop at the first note starting at or after this
            // note's end; only overlapping notes are checked.
            for (std::size_t j = i + 1; j < out.size() && out[j].start < out[i].end; ++j)
                EXPECT_NE (out[j].pitch, out[i].pitch) << "trial " << trial;
        }
    }
}
} // namespace
} // namespace quorelle
