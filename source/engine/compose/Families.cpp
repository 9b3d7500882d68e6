/*
 * Holds two fixed lookup tables, built once on first use as function-local statics. One gives the
 * per-family traits and the other the rhythm period of each feel in each family. Each lookup
 * indexes them with at(), so an out-of-range family or feel throws std::out_of_range instead of
 * reading past a table.
 */
#include "engine/compose/Families.h"

#include "engine/records/Enumerations.h"

namespace quorelle
{
namespace
{
const std::array<FamilyTraits, familyCount>& familyTable()
{
    // Rows are families 0..4 in order; each row's fields follow FamilyTraits' declaration order.
    static const std::array<FamilyTraits, familyCount> table {
        FamilyTraits { 720, 4, 0, 560, 5, 6, { 0, 4, 2, 4, 0, 5, 4, 2 } },
        FamilyTraits { 1200, 3, 10, 840, 7, 5, { 0, 2, 4, 6, 4, 2, 1, 0 } },
        FamilyTraits { 1920, 8, -9, 1260, 3, 5, { 4, 2, 0, 2, 5, 4, 2, 0 } },
        FamilyTraits { 480, 2, 6, 340, 6, 4, { 0, 4, 0, 5, 0, 6, 4, 2 } },
        FamilyTraits { 2400, 5, -5, 1040, 4, 7, { 0, 1, 4, 3, 2, 5, 4, 0 } },
    };
    return table;
}

// Rows: Euclidean, Polyrhythm 3:4, Syncopated 16th, Triplet / Halftime.
using FeelRow = std::array<std::int64_t, familyCount>;
const std::array<FeelRow, RhythmFeel::count - 1>& feelTable()
{
    // Rows are indexed by rhythmFeel - 1 and columns by family, so feel 2 in family 1 gives 1200
    // ticks.
    static const std::array<FeelRow, RhythmFeel::count - 1> table {
        FeelRow { 240, 240, 480, 240, 480 },
        FeelRow { 720, 1200, 1440, 720, 1200 },
        FeelRow { 480, 720, 960, 480, 720 },
        FeelRow { 320, 640, 1280, 320, 960 },
    };
    return table;
}
} // namespace

const FamilyTraits& familyTraits (int family)
{
    return familyTable().at (static_cast<std::size_t> (family));
}

int familyForSeed (std::uint64_t seed) noexcept
{
    const auto effectiveSeed = seed == 0 ? std::uint64_t { 1 } : seed;
    // Example: seeds 1..5 give families 0..4, seed 6 wraps to 0, and seed 0 is treated as 1 and
    // gives 0.
    return static_cast<int> ((effectiveSeed - 1) % familyCount);
}

std::int64_t feelRhythmPeriodTicks (int rhythmFeel, int family)
{
    // A feel of 0 becomes a huge index after the subtraction and cast, so at() throws; callers
    // handle that feel before calling.
    return feelTable().at (static_cast<std::size_t> (rhythmFeel - 1)).at (static_cast<std::size_t> (family));
}

} // namespace quorelle
