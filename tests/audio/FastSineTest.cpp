#include "plugin/audio/FastSine.h"
#include "plugin/audio/PreviewTimbre.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
constexpr int steps = 1'000'003;

TEST (FastSineTest, SineAndCosineOfEveryPhaseAreWithinOneIn1e11)
{
    double worstSine = 0.0;
    double worstCosine = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double phase = fastsine::twoPi * i / steps;
        const auto [s, c] = phaseSineCosine (phase);
        worstSine = std::max (worstSine, std::abs (s - std::sin (phase)));
        worstCosine = std::max (worstCosine, std::abs (c - std::cos (phase)));
        ASSERT_EQ (phaseSine (phase), s);
    }
    EXPECT_LT (worstSine, 1e-11);
    EXPECT_LT (worstCosine, 1e-11);
}

// The timbres take their partials from the multiple-angle identities: each
// agrees with the formula written with libm's sin far below 1e-6 of full scale.
TEST (FastSineTest, EachTimbreMatchesItsFormulaWithLibmSine)
{
    for (int role = 0; role < 3; ++role)
    {
        double worst = 0.0;
        for (int i = 0; i < 20011; ++i)
        {
            PreviewVoice voice;
            voice.role = role;
            voice.phase = fastsine::twoPi * i / 20011.0;
            voice.phase2 = std::fmod (voice.phase * 7.0, fastsine::twoPi);
            voice.level = static_cast<float> (i % 101) / 100.0f;
            voice.velocity = 0.8f;
            const double p = voice.phase;
            const double q = voice.phase2;
            const double t = voice.level;
            double raw = 0.0;
            if (role == 0)
                raw = 0.68 * std::sin (p) + 0.24 * std::sin (2 * p) + 0.10 * std::sin (3 * p);
            else if (role == 1)
                raw = 0.72 * std::sin (p) + 0.22 * t * std::sin (2 * p + 0.4) + 0.08 * t * t * std::sin (4 * p);
            else
                raw = 0.58 * std::sin (p) + 0.28 * std::sin (q) + 0.14 * t * std::sin (3 * p);
            // With the filter state 0 and k known, one step gives k x raw.
            const float k = role == 0   ? std::min (0.32f * voice.level * 0.8f + 0.06f, 0.65f)
                            : role == 1 ? std::min (0.35f * 0.8f + 0.10f, 0.75f)
                                        : std::min (0.28f * voice.level + 0.12f, 0.70f);
            const float scale = role == 0 ? 1.15f : role == 1 ? 1.0f : 0.92f;
            const double expected = scale * k * raw;
            worst = std::max (worst, std::abs (previewTimbre (voice) - expected));
        }
        EXPECT_LT (worst, 1e-6) << role;
    }
}

} // namespace
} // namespace quorelle
