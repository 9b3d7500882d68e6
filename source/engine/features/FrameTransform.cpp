/*
 * Computes the magnitude spectra and per-frame measures of a mono stream. FrameTransform holds the
 * Hann window, the bin frequencies and the top flux bin. SpectrumSteps walks consecutive frames,
 * writing the lower bins into a row and summing level, shape and high-band rise against the frame
 * before. storeFrameSums turns those sums into stored rms, centroid, flatness and relative flux,
 * and TransformStash lets workers reuse FFT objects.
 */
#include "engine/features/FrameTransform.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr int firstBin = 2;
// Keeps the log in the flatness sum finite.
constexpr float magnitudeFloor = 1e-12f;
constexpr double fluxTopHz = 10000.0;
constexpr double sumGuard = 1e-9;
constexpr double centroidUnitHz = 10000.0;
} // namespace

float relativeHighFlux (const FrameSums& sums)
{
    return static_cast<float> (sums.flux / (sums.magnitudes + sumGuard));
}

double highBandRise (const FrameTransform& transform, const float* magnitudes, const float* before)
{
    double flux = 0.0;
    for (int k = spectrumBins; k <= transform.fluxEnd; ++k)
        flux += std::max (static_cast<double> (magnitudes[k]) - before[k], 0.0);
    return flux;
}

SpectralFrames sizedSpectralFrames (std::size_t samples, double durationSeconds)
{
    SpectralFrames frames;
    frames.hop = analysisHopSamples (durationSeconds);
    frames.frameCount = analysisFrameCount (samples, frames.hop);
    const auto count = static_cast<std::size_t> (frames.frameCount);
    // Every chunk writes whole rows.
    frames.spectrum.resize (count * spectrumBins);
    frames.rms.resize (count);
    frames.centroid.resize (count);
    frames.flatness.resize (count);
    frames.highFlux.resize (count);
    return frames;
}

void storeFrameSums (SpectralFrames& frames, int frame, const FrameSums& sums)
{
    constexpr auto binsUsed = static_cast<double> (lastTransformBin - firstBin + 1);
    const auto index = static_cast<std::size_t> (frame);
    // The squares cover only the samples present but are divided by the full window, so a frame
    // running past the end reads quieter. Centroid is in units of 10 kHz, so 2500 Hz is stored as
    // 0.25. Flatness is the geometric over the arithmetic mean.
    frames.rms[index] = static_cast<float> (std::sqrt (sums.squares / fftPoints));
    frames.centroid[index] = static_cast<float> (sums.weightedByHz / (sums.magnitudes + sumGuard) / centroidUnitHz);
    frames.flatness[index] =
        static_cast<float> (std::exp (sums.logs / binsUsed) / (sums.magnitudes / binsUsed + sumGuard));
    frames.highFlux[index] = relativeHighFlux (sums);
}

FrameTransform::FrameTransform (const std::vector<float>& stream, int hopSamples) : mono (stream), hop (hopSamples)
{
    // A symmetric Hann window, dividing by fftPoints - 1.
    for (int j = 0; j < fftPoints; ++j)
        window[static_cast<std::size_t> (j)] =
            0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / (fftPoints - 1));
    for (int k = 0; k <= lastTransformBin; ++k)
        binHz[static_cast<std::size_t> (k)] = binFrequencyHz (k);
    // Extends fluxEnd while the next bin is at or below 10 kHz and inside the transform.
    while (binFrequencyHz (fluxEnd + 1) <= fluxTopHz && fluxEnd + 1 <= lastTransformBin)
        ++fluxEnd;
}

double FrameTransform::magnitudes (const juce::dsp::FFT& fft, int frame, std::vector<float>& buffer, bool level) const
{
    // Samples past the stream's end are zero; a start past the end leaves the buffer all zero.
    const auto start = static_cast<std::size_t> (frame) * static_cast<std::size_t> (hop);
    const auto available =
        start < mono.size() ? std::min (mono.size() - start, static_cast<std::size_t> (fftPoints)) : std::size_t { 0 };
    const auto* x = mono.data() + std::min (start, mono.size());
    for (std::size_t j = 0; j < available; ++j)
        buffer[j] = static_cast<float> (x[j] * window[j]);
    // Zeroes the rest, including the second half that the frequency-only transform works in.
    std::fill (buffer.begin() + static_cast<std::ptrdiff_t> (available), buffer.end(), 0.0f);
    // The squares add up one after the other: a chain the window's products
    // need not wait for, and that the onset functions need not pay for.
    double squares = 0.0;
    if (level)
        for (std::size_t j = 0; j < available; ++j)
            squares += static_cast<double> (x[j]) * x[j];
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
    return squares;
}

SpectrumSteps::SpectrumSteps (const FrameTransform& frameTransform, const juce::dsp::FFT& transformer, int firstFrame)
    : transform (frameTransform), fft (transformer), buffer (static_cast<std::size_t> (2 * fftPoints)),
      previous (static_cast<std::size_t> (lastTransformBin + 1), 0.0f)
{
    // Starting mid-stream, it loads the frame before so the first flux matches a sequential pass;
    // at frame 0 the previous magnitudes stay zero.
    if (firstFrame > 0)
    {
        transform.magnitudes (fft, firstFrame - 1, buffer, false);
        for (int k = firstBin; k <= lastTransformBin; ++k)
            previous[static_cast<std::size_t> (k)] = std::max (buffer[static_cast<std::size_t> (k)], magnitudeFloor);
    }
}

FrameSums SpectrumSteps::next (int frame, float* row, bool shape)
{
    FrameSums sums;
    sums.squares = transform.magnitudes (fft, frame, buffer, shape);
    row[0] = 0.0f;
    row[1] = 0.0f;
    for (int k = firstBin; k <= lastTransformBin; ++k)
    {
        const auto index = static_cast<std::size_t> (k);
        const auto m = std::max (buffer[index], magnitudeFloor);
        sums.magnitudes += m;
        if (shape)
        {
            sums.weightedByHz += m * transform.binHz[index];
            sums.logs += std::log (static_cast<double> (m));
        }
        // Bins below spectrumBins fill the row; higher bins up to fluxEnd only add their rise over
        // the same bin one frame back.
        if (k < spectrumBins)
            row[k] = m;
        else if (k <= transform.fluxEnd)
            sums.flux += std::max (static_cast<double> (m) - previous[index], 0.0);
        previous[index] = m;
    }
    return sums;
}

// The lock is released before a new FFT is built.
std::unique_ptr<juce::dsp::FFT> TransformStash::take()
{
    {
        const std::lock_guard lock (mutex);
        if (! idle.empty())
        {
            auto fft = std::move (idle.back());
            idle.pop_back();
            return fft;
        }
    }
    return std::make_unique<juce::dsp::FFT> (fftOrder);
}

// Leaves the caller's pointer empty.
void TransformStash::give (std::unique_ptr<juce::dsp::FFT>& fft)
{
    const std::lock_guard lock (mutex);
    idle.push_back (std::move (fft));
}

} // namespace quorelle
