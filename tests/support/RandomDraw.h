#pragma once

// Random test cases from raw generator outputs only, so the cases are the same
// with every standard library.

#include <cstdint>
#include <initializer_list>
#include <random>

namespace quorelle::test
{

class Draw
{
public:
    explicit Draw (std::uint64_t seed) : engine (seed) {}

    std::uint64_t below (std::uint64_t bound) { return engine() % bound; }
    double unit() { return static_cast<double> (engine() >> 11) * 0x1.0p-53; }
    double between (double low, double high) { return low + (high - low) * unit(); }

    template <typename T>
    T pick (std::initializer_list<T> values)
    {
        return *(values.begin() + below (values.size()));
    }

private:
    std::mt19937_64 engine;
};

} // namespace quorelle::test
