#pragma once

#include "plugin/audio/FastSine.h"
#include "plugin/audio/PreviewVoice.h"

#include <algorithm>

namespace quorelle
{

// A voice's two oscillators as rotating unit vectors: one complex multiply per
// sample instead of a sine evaluation per partial. They are set from the
// voice's phases at every block start and at a note start, so the rounding of
// the rotation never gathers over more than one block (below 1e-13 then).
struct PreviewOscillators
{
    double sine = 0.0, cosine = 1.0;         // of phase
    double sine2 = 0.0, cosine2 = 1.0;       // of phase2
    double stepSine = 0.0, stepCosine = 1.0; // of the increment
    double stepSine2 = 0.0, stepCosine2 = 1.0;

    void setPhases (double phase, double phase2)
    {
        const auto first = phaseSineCosine (phase);
        const auto second = phaseSineCosine (phase2);
        sine = first.sine;
        cosine = first.cosine;
        sine2 = second.sine;
        cosine2 = second.cosine;
    }

    void advance()
    {
        const double s = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = s;
        const double s2 = sine2 * stepCosine2 + cosine2 * stepSine2;
        cosine2 = cosine2 * stepCosine2 - sine2 * stepSine2;
        sine2 = s2;
    }
};

// The three role timbres, from the voice's oscillators and its envelope level
// t (after this sample's step). Each is a few partials through a one-pole
// filter: V1 brightens with level and velocity, V2 gains its upper partials as
// the envelope opens, V3 beats slowly against its detuned second oscillator.
// The higher partials come from sin p and cos p by the multiple-angle identities.
inline float previewTimbre (PreviewVoice& voice, const PreviewOscillators& oscillators)
{
    const float t = voice.level;
    const float v = voice.velocity;
    const double s = oscillators.sine;
    const double c = oscillators.cosine;
    double raw;
    float k;
    float scale;
    switch (voice.role)
    {
    case 0:
    {
        const double sin2 = 2.0 * s * c;
        const double sin3 = s * (3.0 - 4.0 * s * s);
        raw = 0.68 * s + 0.24 * sin2 + 0.10 * sin3;
        k = std::min (0.32f * t * v + 0.06f, 0.65f);
        scale = 1.15f;
        break;
    }
    case 1:
    {
        constexpr double cos04 = 0.92106099400288508280;
        constexpr double sin04 = 0.38941834230865049166;
        const double sin2 = 2.0 * s * c;
        const double cos2 = 1.0 - 2.0 * s * s;
        const double sin2Shifted = sin2 * cos04 + cos2 * sin04; // sin (2p + 0.4)
        const double sin4 = 2.0 * sin2 * cos2;
        const double td = t;
        raw = 0.72 * s + 0.22 * td * sin2Shifted + 0.08 * td * td * sin4;
        k = std::min (0.35f * v + 0.10f, 0.75f);
        scale = 1.0f;
        break;
    }
    default:
    {
        const double sin3 = s * (3.0 - 4.0 * s * s);
        raw = 0.58 * s + 0.28 * oscillators.sine2 + 0.14 * static_cast<double> (t) * sin3;
        k = std::min (0.28f * t + 0.12f, 0.70f);
        scale = 0.92f;
        break;
    }
    }
    voice.filterState += (static_cast<float> (raw) - voice.filterState) * k;
    return scale * voice.filterState;
}

} // namespace quorelle
