/*
 * Fills the preview's rate-dependent tables: per MIDI note the phase step with the sine and cosine
 * of it and of the second oscillator's step, per role the attack and release steps, and the
 * level-smoothing coefficient.
 */
#include "plugin/audio/PreviewTables.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{

namespace
{
constexpr double twoPiTimes440 = 2764.601535159018;
}

void PreviewTables::build (double rate)
{
    sampleRate = std::isfinite (rate) && rate > 0.0 ? rate : fallbackSampleRate;
    for (int note = 0; note < 128; ++note)
    {
        // Equal temperament around note 69, with 2764.60 as 2 pi times 440: at 44100 Hz note 69
        // steps 2764.60 / 44100 ≈ 0.0627 rad per sample, and note 81 steps twice that.
        increments[note] = std::pow (2.0, (note - 69) / 12.0) * twoPiTimes440 / sampleRate;
        stepSines[note] = std::sin (increments[note]);
        stepCosines[note] = std::cos (increments[note]);
        stepSines2[note] = std::sin (secondOscillatorRatio * increments[note]);
        stepCosines2[note] = std::cos (secondOscillatorRatio * increments[note]);
    }
    for (int role = 0; role < 3; ++role)
    {
        attackSteps[role] = static_cast<float> (std::min (1.0, 1.0 / (sampleRate * attackSeconds[role])));
        releaseSteps[role] = static_cast<float> (std::min (1.0, 1.0 / (sampleRate * releaseSeconds[role])));
    }
    smoothing = static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * levelSmoothingSeconds)));
}

} // namespace quorelle
