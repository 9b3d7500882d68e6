/*
 * Derives each attempt's generator seed and maps raw draws onto a fixed grid of uniform values.
 */
#include "engine/compose/AttemptRandom.h"

namespace quorelle
{
namespace
{
constexpr std::uint64_t goldenRatio64 = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t uniformSteps = 1000000;
} // namespace

std::uint64_t attemptSeed (std::uint64_t sessionSeed, int attempt) noexcept
{
    // Unsigned arithmetic wraps modulo 2^64, as intended.
    return sessionSeed + static_cast<std::uint64_t> (attempt) * goldenRatio64;
}

double AttemptRandom::uniform()
{
    // Uses one counted draw. The result runs from 0.0 to 0.999999 in steps of a millionth.
    return static_cast<double> (next() % uniformSteps) / static_cast<double> (uniformSteps);
}

} // namespace quorelle
