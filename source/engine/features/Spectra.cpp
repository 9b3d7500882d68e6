#include "engine/features/Spectra.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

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
// Frames per chunk of work: few enough that the chunks spread evenly over the
// threads, enough that transforming the frame before each chunk costs little.
constexpr int framesPerChunk = 32;

// The per-frame inputs every chunk shares: the stream, the window and the bins' frequencies.
struct FrameTransform
{
    FrameTransform (const std::vector<float>& stream, int hopSamples) : mono (stream), hop (hopSamples)
    {
        for (int j = 0; j < fftPoints; ++j)
            window[static_cast<std::size_t> (j)] =
                0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * j / (fftPoints - 1));
        for (int k = 0; k <= lastBin; ++k)
            binHz[static_cast<std::size_t> (k)] = binFrequencyHz (k);
        while (binFrequencyHz (fluxEnd + 1) <= fluxTopHz && fluxEnd + 1 <= lastBin)
            ++fluxEnd;
    }

    // Leaves frame `frame`'s magnitudes in buffer[0..2047] and returns the sum
    // of its unwindowed samples' squares.
    double magnitudes (const juce::dsp::FFT& fft, int frame, std::vector<float>& buffer) const
    {
        const auto start = static_cast<std::size_t> (frame) * static_cast<std::size_t> (hop);
        double squares = 0.0;
        for (std::size_t j = 0; j < static_cast<std::size_t> (fftPoints); ++j)
        {
            const auto x = start + j < mono.size() ? mono[start + j] : 0.0f;
            squares += static_cast<double> (x) * x;
            buffer[j] = static_cast<float> (x * window[j]);
        }
        std::fill (buffer.begin() + fftPoints, buffer.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
        return squares;
    }

    const std::vector<float>& mono;
    const int hop;
    std::array<double, fftPoints> window {};
    std::array<double, lastBin + 1> binHz {};
    int fluxEnd = spectrumBins;
};

// JUCE's own transform lets one call at a time through each object, so every
// running chunk borrows one of its own; they are made as chunks first need
// them and give the same magnitudes whichever a chunk gets.
class TransformStash
{
public:
    std::unique_ptr<juce::dsp::FFT> take()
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

    void give (std::unique_ptr<juce::dsp::FFT>& fft)
    {
        const std::lock_guard lock (mutex);
        idle.push_back (std::move (fft));
    }

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::dsp::FFT>> idle; // guarded
};

// Frames first..last - 1 into `frames`. The high-band flux compares each frame
// with the one before it, so a chunk that does not start at frame 0 first
// transforms the frame before its own.
void computeFrames (const FrameTransform& transform, const juce::dsp::FFT& fft, int first, int last,
                    SpectralFrames& frames, const CancelTest& isCancelled)
{
    std::vector<float> buffer (static_cast<std::size_t> (2 * fftPoints));
    std::vector<float> previous (static_cast<std::size_t> (lastBin + 1), 0.0f);
    if (first > 0)
    {
        transform.magnitudes (fft, first - 1, buffer);
        for (int k = firstBin; k <= lastBin; ++k)
            previous[static_cast<std::size_t> (k)] = std::max (buffer[static_cast<std::size_t> (k)], magnitudeFloor);
    }

    constexpr auto binsUsed = static_cast<double> (lastBin - firstBin + 1);
    for (int i = first; i < last; ++i)
    {
        throwIfCancelled (isCancelled);
        const auto squares = transform.magnitudes (fft, i, buffer);
        frames.rms[static_cast<std::size_t> (i)] = static_cast<float> (std::sqrt (squares / fftPoints));

        double magnitudeSum = 0.0;
        double weightedSum = 0.0;
        double logSum = 0.0;
        double flux = 0.0;
        auto* row = frames.spectrum.data() + static_cast<std::size_t> (i) * spectrumBins;
        row[0] = 0.0f;
        row[1] = 0.0f;
        for (int k = firstBin; k <= lastBin; ++k)
        {
            const auto index = static_cast<std::size_t> (k);
            const auto m = std::max (buffer[index], magnitudeFloor);
            magnitudeSum += m;
            weightedSum += m * transform.binHz[index];
            logSum += std::log (static_cast<double> (m));
            if (k < spectrumBins)
                row[k] = m;
            else if (k <= transform.fluxEnd)
                flux += std::max (static_cast<double> (m) - previous[index], 0.0);
            previous[index] = m;
        }

        frames.centroid[static_cast<std::size_t> (i)] =
            static_cast<float> (weightedSum / (magnitudeSum + sumGuard) / centroidUnitHz);
        frames.flatness[static_cast<std::size_t> (i)] =
            static_cast<float> (std::exp (logSum / binsUsed) / (magnitudeSum / binsUsed + sumGuard));
        frames.highFlux[static_cast<std::size_t> (i)] = static_cast<float> (flux / (magnitudeSum + sumGuard));
    }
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

SpectralFrames computeSpectra (const std::vector<float>& mono, double durationSeconds, const CancelTest& isCancelled,
                               const ParallelFor& parallel)
{
    SpectralFrames frames;
    frames.hop = analysisHopSamples (durationSeconds);
    frames.frameCount = analysisFrameCount (mono.size(), frames.hop);
    const auto count = static_cast<std::size_t> (frames.frameCount);
    // Every chunk writes whole rows.
    frames.spectrum.resize (count * spectrumBins);
    frames.rms.resize (count);
    frames.centroid.resize (count);
    frames.flatness.resize (count);
    frames.highFlux.resize (count);

    const FrameTransform transform (mono, frames.hop);
    TransformStash transforms;
    forEachChunk (parallel, chunksCovering (frames.frameCount, framesPerChunk),
                  [&] (int chunk)
                  {
                      const auto first = chunk * framesPerChunk;
                      const auto last = std::min (first + framesPerChunk, frames.frameCount);
                      auto fft = transforms.take();
                      computeFrames (transform, *fft, first, last, frames, isCancelled);
                      transforms.give (fft);
                  });
    return frames;
}

} // namespace quorelle
