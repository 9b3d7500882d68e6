#include "engine/features/Spectra.h"

#include "engine/support/LargeBuffers.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr int shortHopSamples = 512;
constexpr int mediumHopSamples = 1024;
constexpr int longHopSamples = 2048;
constexpr double mediumHopAboveSeconds = 90.0;
constexpr double longHopAboveSeconds = 180.0;

constexpr int firstBin = 2;
constexpr int lastBin = fftPoints / 2 - 1; // 2047
constexpr float magnitudeFloor = 1e-12f;
constexpr double fluxTopHz = 10000.0;
constexpr double centroidUnitHz = 10000.0;
constexpr double sumGuard = 1e-9;

std::vector<double> hannWindow()
{
    std::vector<double> window (static_cast<std::size_t> (fftPoints));
    for (int j = 0; j < fftPoints; ++j)
        window[static_cast<std::size_t> (j)] =
            0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / (fftPoints - 1));
    return window;
}

int lastFluxBin()
{
    int bin = spectrumBins;
    while (binFrequencyHz (bin + 1) <= fluxTopHz && bin + 1 <= lastBin)
        ++bin;
    return bin;
}
} // namespace

int analysisHopSamples (double durationSeconds)
{
    if (durationSeconds > longHopAboveSeconds)
        return longHopSamples;
    if (durationSeconds > mediumHopAboveSeconds)
        return mediumHopSamples;
    return shortHopSamples;
}

int analysisFrameCount (std::size_t samples, int hop)
{
    const auto hops = (samples + static_cast<std::size_t> (hop) - 1) / static_cast<std::size_t> (hop);
    return static_cast<int> (std::max<std::size_t> (hops, 1));
}

SpectralFrames computeSpectra (const std::vector<float>& mono, double durationSeconds, const CancelTest& isCancelled)
{
    SpectralFrames frames;
    frames.hop = analysisHopSamples (durationSeconds);
    frames.frameCount = analysisFrameCount (mono.size(), frames.hop);
    const auto count = static_cast<std::size_t> (frames.frameCount);
    assignZerosLarge (frames.spectrum, count * spectrumBins, isCancelled);
    frames.rms.resize (count);
    frames.centroid.resize (count);
    frames.flatness.resize (count);
    frames.highFlux.resize (count);

    const auto window = hannWindow();
    const auto fluxEnd = lastFluxBin();
    std::vector<double> binHz (static_cast<std::size_t> (lastBin + 1));
    for (int k = 0; k <= lastBin; ++k)
        binHz[static_cast<std::size_t> (k)] = binFrequencyHz (k);

    const juce::dsp::FFT fft (fftOrder);
    std::vector<float> buffer (static_cast<std::size_t> (2 * fftPoints));
    std::vector<float> previous (static_cast<std::size_t> (lastBin + 1), 0.0f);
    constexpr auto binsUsed = static_cast<double> (lastBin - firstBin + 1);

    for (int i = 0; i < frames.frameCount; ++i)
    {
        throwIfCancelled (isCancelled);
        const auto start = static_cast<std::size_t> (i) * static_cast<std::size_t> (frames.hop);
        double squares = 0.0;
        for (std::size_t j = 0; j < static_cast<std::size_t> (fftPoints); ++j)
        {
            const auto x = start + j < mono.size() ? mono[start + j] : 0.0f;
            squares += static_cast<double> (x) * x;
            buffer[j] = static_cast<float> (x * window[j]);
        }
        std::fill (buffer.begin() + fftPoints, buffer.end(), 0.0f);
        frames.rms[static_cast<std::size_t> (i)] = static_cast<float> (std::sqrt (squares / fftPoints));

        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

        double magnitudeSum = 0.0;
        double weightedSum = 0.0;
        double logSum = 0.0;
        double flux = 0.0;
        auto* row = frames.spectrum.data() + static_cast<std::size_t> (i) * spectrumBins;
        for (int k = firstBin; k <= lastBin; ++k)
        {
            const auto index = static_cast<std::size_t> (k);
            const auto m = std::max (buffer[index], magnitudeFloor);
            magnitudeSum += m;
            weightedSum += m * binHz[index];
            logSum += std::log (static_cast<double> (m));
            if (k < spectrumBins)
                row[k] = m;
            else if (k <= fluxEnd)
                flux += std::max (static_cast<double> (m) - previous[index], 0.0);
            previous[index] = m;
        }

        frames.centroid[static_cast<std::size_t> (i)] =
            static_cast<float> (weightedSum / (magnitudeSum + sumGuard) / centroidUnitHz);
        frames.flatness[static_cast<std::size_t> (i)] =
            static_cast<float> (std::exp (logSum / binsUsed) / (magnitudeSum / binsUsed + sumGuard));
        frames.highFlux[static_cast<std::size_t> (i)] = static_cast<float> (flux / (magnitudeSum + sumGuard));
    }
    return frames;
}

} // namespace quorelle
