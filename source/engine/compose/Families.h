#pragma once

#include <array>
#include <cstdint>

namespace quorelle
{

// A family (0..4, shown to users as 1..5) picks the rhythm, phrase, register
// and gate character of a composition.
inline constexpr int familyCount = 5;

struct FamilyTraits
{
    std::int64_t rhythmPeriodTicks;
    int phraseBars;
    int registerOffsetSemitones;
    int gatePermille;
    int euclideanPulsesA;
    int euclideanPulsesB;
    std::array<int, 8> motifDegrees; // indexes into the effective scale's interval list
};

// Throws std::out_of_range for a family outside 0..4 (stored compositions are
// checked on reading, so only a programming error gets there).
const FamilyTraits& familyTraits (int family);

// The family a fresh request starts from: (seed - 1) mod 5, a seed of 0 counting as 1.
int familyForSeed (std::uint64_t seed) noexcept;

// Rhythm period of a rhythm feel 1..4 (Euclidean .. Triplet / Halftime) in a
// family; Follow Source has no row and takes the family's own period instead.
std::int64_t feelRhythmPeriodTicks (int rhythmFeel, int family);

} // namespace quorelle
