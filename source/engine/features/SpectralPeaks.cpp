/*
 * Locates spectral peaks between FFT bins by fitting a parabola to log magnitudes, converts
 * frequencies to fractional MIDI pitch, and reads the strongest magnitude at and beside the bin
 * nearest a frequency.
 */
#include "engine/features/SpectralPeaks.h"

#include "engine/features/Spectra.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
// Keeps the logarithm of a zero magnitude finite.
constexpr double logFloor = 1e-12;
constexpr double curvatureGuard = 1e-12;
constexpr double maxPeakOffset = 0.5;
constexpr double neighbourWeight = 0.55;
constexpr int lowestPeakBin = 1;
constexpr int highestPeakBin = spectrumBins - 2;
} // namespace

double peakBinOffset (float below, float at, float above)
{
    const auto la = std::log (std::max (static_cast<double> (below), logFloor));
    const auto lb = std::log (std::max (static_cast<double> (at), logFloor));
    const auto lc = std::log (std::max (static_cast<double> (above), logFloor));
    // With three equal magnitudes the numerator is 0 and the guard keeps the denominator nonzero,
    // so the offset is 0.
    const auto offset = 0.5 * (la - lc) / (la - 2.0 * lb + lc + curvatureGuard);
    return std::clamp (offset, -maxPeakOffset, maxPeakOffset);
}

double midiPitchOf (double frequencyHz)
{
    return 12.0 * std::log2 (frequencyHz / 440.0) + 69.0;
}

double peakMagnitudeNear (double frequencyHz, const float* row)
{
    // For example, 440 Hz gives 440 × 4096 / 22050 ≈ 81.73, so bin 82.
    const auto bin = std::lround (frequencyHz * fftPoints / 22050.0);
    // The bounds keep `bin - 1` and `bin + 1` inside the row's 1024 bins.
    if (bin < lowestPeakBin || bin > highestPeakBin)
        return 0.0;
    return std::max (
        { neighbourWeight * row[bin - 1], static_cast<double> (row[bin]), neighbourWeight * row[bin + 1] });
}

} // namespace quorelle
