#pragma once

#include "engine/features/Spectra.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace quorelle
{

inline constexpr int lastTransformBin = fftPoints / 2 - 1; // 2047

// The per-frame inputs every chunk of frames shares: the stream, the hop, the
// window and the bins' frequencies.
struct FrameTransform
{
    FrameTransform (const std::vector<float>& stream, int hopSamples);

    // Leaves frame `frame`'s magnitudes in buffer[0..2047]. With `level`,
    // returns the sum of its unwindowed samples' squares, else 0.
    double magnitudes (const juce::dsp::FFT& fft, int frame, std::vector<float>& buffer, bool level) const;

    const std::vector<float>& mono;
    const int hop;
    std::array<double, fftPoints> window {};
    std::array<double, lastTransformBin + 1> binHz {};
    int fluxEnd = spectrumBins; // the last bin at most 10 kHz
};

// One frame's sums over the bins 2..2047 of its magnitudes.
struct FrameSums
{
    double squares = 0.0; // of the unwindowed samples; only with the shape
    double magnitudes = 0.0;
    double weightedByHz = 0.0; // only with the shape
    double logs = 0.0;         // only with the shape
    double flux = 0.0;         // rise of the bins 1024..10 kHz over the previous frame
};

// The rise of the high band relative to the frame's magnitude sum.
float relativeHighFlux (const FrameSums& sums);

// The rise of the bins 1024..10 kHz of `magnitudes` over `before` (floored
// magnitudes of bins 0..2047 each), summed as SpectrumSteps sums it.
double highBandRise (const FrameTransform& transform, const float* magnitudes, const float* before);

// `frames` sized for `samples` of a file lasting `durationSeconds`, every
// element to be written by whoever computes the frames.
SpectralFrames sizedSpectralFrames (std::size_t samples, double durationSeconds);

// Frame `frame`'s level, centroid, flatness and high-band flux from the sums
// of its magnitudes (taken with the shape).
void storeFrameSums (SpectralFrames& frames, int frame, const FrameSums& sums);

// A running transform of consecutive frames: each frame's spectrum row and
// the rise of its high band over the frame before. One per thread.
class SpectrumSteps
{
public:
    // Ready for `firstFrame`: the frame before it is transformed first (none before frame 0).
    SpectrumSteps (const FrameTransform& transform, const juce::dsp::FFT& fft, int firstFrame);

    // Frame `frame` (the one after the previous call's) into `row` (spectrumBins
    // values, bins 0 and 1 zero). With `shape`, the sums of the level,
    // centroid and flatness too, which cost a logarithm per bin; the onset
    // functions need none of them.
    FrameSums next (int frame, float* row, bool shape);

    // The floored magnitudes of bins 0..2047 of the frame last transformed
    // (bins 0 and 1 hold 0).
    const float* magnitudes() const { return previous.data(); }

private:
    const FrameTransform& transform;
    const juce::dsp::FFT& fft;
    std::vector<float> buffer;
    std::vector<float> previous; // the last frame's magnitudes
};

// JUCE's own transform lets one call at a time through each object, so every
// running chunk borrows one of its own; they are made as chunks first need
// them and give the same magnitudes whichever a chunk gets.
class TransformStash
{
public:
    std::unique_ptr<juce::dsp::FFT> take();
    void give (std::unique_ptr<juce::dsp::FFT>& fft);

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::dsp::FFT>> idle; // guarded by mutex; any chunk's thread
};

} // namespace quorelle
