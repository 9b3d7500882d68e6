#include "engine/compose/ScaleTables.h"

#include "engine/records/Enumerations.h"

#include <algorithm>
#include <array>

namespace quorelle
{
namespace
{
using IntervalList = std::vector<int>;

// Indexed by Scale value; entry 0 (Auto) is unused. A function-local static is
// initialised once, thread-safely, and only read afterwards.
const std::array<IntervalList, Scale::count>& scaleTable()
{
    static const std::array<IntervalList, Scale::count> table {
        IntervalList {},                       // Auto
        IntervalList { 0, 2, 4, 5, 7, 9, 11 }, // Major
        IntervalList { 0, 2, 3, 5, 7, 8, 10 }, // Minor
        IntervalList { 0, 2, 3, 5, 7, 9, 10 }, // Dorian
        IntervalList { 0, 1, 3, 5, 7, 8, 10 }, // Phrygian
        IntervalList { 0, 2, 3, 5, 7, 8, 11 }, // Harmonic minor
        IntervalList { 0, 2, 4, 5, 7, 9, 10 }, // Mixolydian
        IntervalList { 0, 2, 4, 6, 7, 9, 11 }, // Lydian
        IntervalList { 0, 3, 5, 7, 10 },       // Pentatonic minor
        IntervalList { 0, 7 },                 // Open fifths
    };
    return table;
}

bool isForcedScale (int scale) noexcept
{
    return scale >= Scale::Major && scale <= Scale::OpenFifths;
}
} // namespace

bool isScaleTone (int interval, int scale)
{
    if (! isForcedScale (scale))
        return true;
    const auto& intervals = scaleTable()[static_cast<std::size_t> (scale)];
    return std::find (intervals.begin(), intervals.end(), interval) != intervals.end();
}

std::vector<int> scaleIntervals (int scale)
{
    return scaleTable()[static_cast<std::size_t> (isForcedScale (scale) ? scale : Scale::Minor)];
}

} // namespace quorelle
