#include "engine/features/Spectra.h"

#include "engine/features/FrameTransform.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr int mediumHopSamples = 1024;
constexpr int longHopSamples = 2048;
constexpr double mediumHopAboveSeconds = 90.0;
constexpr double longHopAboveSeconds = 180.0;

// Frames per chunk of work: few enough that the chunks spread evenly over the
// threads, enough that transforming the frame before each chunk costs little.
constexpr int framesPerChunk = 32;

// Frames first..last - 1 into `frames`. The high-band flux compares each frame
// with the one before it, so a chunk that does not start at frame 0 first
// transforms the frame before its own.
void computeFrames (const FrameTransform& transform, const juce::dsp::FFT& fft, int first, int last,
                    SpectralFrames& frames, const CancelTest& isCancelled)
{
    SpectrumSteps steps (transform, fft, first);
    for (int i = first; i < last; ++i)
    {
        throwIfCancelled (isCancelled);
        auto* row = frames.spectrum.data() + static_cast<std::size_t> (i) * spectrumBins;
        storeFrameSums (frames, i, steps.next (i, row, true));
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
    auto frames = sizedSpectralFrames (mono.size(), durationSeconds);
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
