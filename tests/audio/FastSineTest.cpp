/*
 * Checks the fast sine code the preview synth uses against libm. phaseSineCosine and phaseSine are
 * compared over a fine grid of phases. previewTimbre is compared for each of the three roles
 * against its formula. The rotating PreviewOscillators, stepped with the per-note steps from
 * PreviewTables, are compared over a long block.
 */
#include "plugin/audio/FastSine.h"
#include "plugin/audio/PreviewTables.h"
#include "plugin/audio/PreviewTimbre.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
// The grid spacing is 2π / 1,000,003, about 6.3e-6 radians.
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
        // phaseSine must give bit for bit the sine that phaseSineCosine returns.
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
            // The second phase runs at seven times the first, wrapped into [0, 2π).
            voice.phase2 = std::fmod (voice.phase * 7.0, fastsine::twoPi);
            // The level sweeps 0 to 1 in steps of 0.01.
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
            PreviewOscillators oscillators;
            // previewTimbre reads its sines from the oscillators, so they must be set to the same
            // phases as the voice.
            oscillators.setPhases (voice.phase, voice.phase2);
            worst = std::max (worst, std::abs (previewTimbre (voice, oscillators) - expected));
        }
        EXPECT_LT (worst, 1e-6) << role;
    }
}

// The rotation stands in for sin and cos of the running phase within a block;
// even over a block of 8192 samples it stays far below 1e-6.
TEST (FastSineTest, TheRotatingOscillatorsFollowTheirPhasesOverLongBlocks)
{
    PreviewTables tables;
    tables.build (44100.0);
    for (const int note : { 0, 69, 127 })
    {
        PreviewOscillators oscillators;
        oscillators.setPhases (0.0, 0.0);
        // The steps are the sine and cosine of each note's per-sample increment. Each advance
        // rotates the oscillator pair by that angle.
        oscillators.stepSine = tables.stepSines[note];
        oscillators.stepCosine = tables.stepCosines[note];
        oscillators.stepSine2 = tables.stepSines2[note];
        oscillators.stepCosine2 = tables.stepCosines2[note];
        double phase = 0.0;
        double phase2 = 0.0;
        double worst = 0.0;
        for (int i = 0; i < 8192; ++i)
        {
            worst = std::max ({ worst, std::abs (oscillators.sine - std::sin (phase)),
                                std::abs (oscillators.cosine - std::cos (phase)),
                                std::abs (oscillators.sine2 - std::sin (phase2)) });
            oscillators.advance();
            // The reference phase is summed and wrapped independently, so the rotation's drift
            // shows over all 8192 samples.
            phase = std::fmod (phase + tables.increments[note], fastsine::twoPi);
            phase2 = std::fmod (phase2 + secondOscillatorRatio * tables.increments[note], fastsine::twoPi);
        }
        EXPECT_LT (worst, 1e-10) << note;
    }
}

} // namespace
} // namespace quorelle
