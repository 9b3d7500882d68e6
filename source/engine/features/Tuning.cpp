/*
 * Estimates how far the harmonic layer's tuning lies from the semitone grid. It samples frames at
 * a stride and finds local spectral peaks. Each peak's deviation from its nearest semitone becomes
 * a unit vector weighted by the peak's magnitude, so deviations near +0.5 and -0.5 reinforce
 * rather than cancel.
 */
#include "engine/features/Tuning.h"

#include "engine/features/SpectralPeaks.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr int sampledFrames = 128;
constexpr int firstTuningBin = 12;
constexpr int lastTuningBin = 499;
constexpr float minPeakMagnitude = 0.0001f;
constexpr double minVectorLength = 0.000001;
constexpr double maxTuningOffset = 0.45;
} // namespace

double tuningOffsetSemitones (const HarmonicPercussive& split, int frameCount)
{
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    // For example, 1000 frames give a stride of 7, which reads 143 frames; fewer than 128 frames
    // read every frame.
    const auto stride = std::max (frameCount / sampledFrames, 1);
    double sine = 0.0;
    double cosine = 0.0;
    for (int frame = 0; frame < frameCount; frame += stride)
    {
        const auto* row = split.harmonicRow (frame);
        for (int k = firstTuningBin; k <= lastTuningBin; ++k)
        {
            const auto value = row[k];
            // Only strict local maxima count, and each check reads bins 11 through 500 of the row.
            if (! (row[k - 1] < value && value > row[k + 1] && value >= minPeakMagnitude))
                continue;
            const auto offset = peakBinOffset (row[k - 1], value, row[k + 1]);
            const auto pitch = midiPitchOf (binFrequencyHz (k + offset));
            const auto deviation = pitch - std::round (pitch);
            sine += std::sin (twoPi * deviation) * value;
            cosine += std::cos (twoPi * deviation) * value;
        }
    }
    // With no peaks, or with deviations that cancel, the angle means nothing, so no offset is
    // reported.
    if (std::abs (cosine) + std::abs (sine) <= minVectorLength)
        return 0.0;
    // Dividing the mean angle by 2π maps it back to -0.5..0.5 semitones.
    return std::clamp (std::atan2 (sine, cosine) / twoPi, -maxTuningOffset, maxTuningOffset);
}

} // namespace quorelle
