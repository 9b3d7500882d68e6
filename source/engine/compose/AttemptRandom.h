#pragma once

#include <cstdint>
#include <random>

namespace quorelle
{

// The search makes 48 attempts per request.
inline constexpr int attemptCount = 48;

// The generator seed of attempt `attempt`: the session seed plus the attempt
// times the 64-bit golden ratio, modulo 2^64.
std::uint64_t attemptSeed (std::uint64_t sessionSeed, int attempt) noexcept;

// The one source of randomness of an attempt. Only raw outputs of the standard
// 64-bit Mersenne Twister are used (the standard distributions differ between
// libraries), and every draw is counted: how many draws an attempt makes, and
// in which order, is part of what it composes.
class AttemptRandom
{
public:
    explicit AttemptRandom (std::uint64_t seed) : engine (seed) {}

    // The next raw 64-bit output.
    std::uint64_t next()
    {
        ++count;
        return engine();
    }

    // A value in [0, 1) on a grid of a millionth: the next output modulo 10^6.
    double uniform();

    std::uint64_t draws() const noexcept { return count; }

private:
    std::mt19937_64 engine;
    std::uint64_t count = 0;
};

} // namespace quorelle
