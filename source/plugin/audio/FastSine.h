#pragma once

#include <cstdint>

namespace quorelle
{

// Sine and cosine for the preview oscillators. libm's sin costs about as much
// as the whole rest of a voice, and a voice needs three partials per sample;
// here the angle is folded onto [-pi/2, pi/2] and a Taylor polynomial of degree
// 15 does the rest. The error stays below 1e-11 (measured in the tests), far
// under the resolution of a 24-bit output.
namespace fastsine
{
inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 6.28318530717958647692;
inline constexpr double halfPi = 1.57079632679489661923;
inline constexpr double inverseTwoPi = 0.15915494309189533577;

// sin x for x within [-pi/2, pi/2].
inline double foldedSine (double x)
{
    const double x2 = x * x;
    double p = -7.6471637318198164759e-13;  // -1/15!
    p = p * x2 + 1.6059043836821614599e-10; // 1/13!
    p = p * x2 - 2.5052108385441718775e-8;  // -1/11!
    p = p * x2 + 2.7557319223985890653e-6;  // 1/9!
    p = p * x2 - 1.9841269841269841270e-4;  // -1/7!
    p = p * x2 + 8.3333333333333333333e-3;  // 1/5!
    p = p * x2 - 1.6666666666666666667e-1;  // -1/3!
    return x + x * x2 * p;
}

// sin x for x within [-pi, pi]: sin (pi - x) = sin x folds the outer halves in.
inline double sineWithinPi (double x)
{
    if (x > halfPi)
        x = pi - x;
    else if (x < -halfPi)
        x = -pi - x;
    return foldedSine (x);
}
} // namespace fastsine

// sin of an oscillator phase within [0, 2 pi).
inline double phaseSine (double phase)
{
    return fastsine::sineWithinPi (phase > fastsine::pi ? phase - fastsine::twoPi : phase);
}

struct SineCosine
{
    double sine;
    double cosine;
};

// sin and cos of an oscillator phase within [0, 2 pi).
inline SineCosine phaseSineCosine (double phase)
{
    const double w = phase > fastsine::pi ? phase - fastsine::twoPi : phase;
    // cos w = sin (w + pi/2), brought back onto [-pi, pi].
    double shifted = w + fastsine::halfPi;
    if (shifted > fastsine::pi)
        shifted -= fastsine::twoPi;
    return { fastsine::sineWithinPi (w), fastsine::sineWithinPi (shifted) };
}

} // namespace quorelle
