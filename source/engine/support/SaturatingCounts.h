#pragma once

#include <cstdint>
#include <limits>

namespace quorelle
{

// Counts of work read from a file's claims, which may be anything: they stop
// at the largest value rather than wrap.
constexpr std::uint64_t saturatedAdd (std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

constexpr std::uint64_t saturatedProduct (std::uint64_t a, std::uint64_t b)
{
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                       : a * b;
}

} // namespace quorelle
