#pragma once

#include "engine/features/SpectralMatrix.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <cstddef>
#include <vector>

namespace quorelle
{

inline constexpr int fftOrder = 12;
inline constexpr int fftPoints = 1 << fftOrder; // 4096
inline constexpr int spectrumBins = 1024;       // bins kept per frame, about 0..5.5 kHz
inline constexpr int maxStoredBin = spectrumBins - 1;
inline constexpr double analysisBinHz = 22050.0 / fftPoints; // about 5.38 Hz

// Frequency of FFT bin `bin` at the analysis rate.
constexpr double binFrequencyHz (double bin)
{
    return bin * 22050.0 / fftPoints;
}

// The hop of every file of 90 s or less.
inline constexpr int shortHopSamples = 512;

// Hop between analysis frames, in samples at 22050 Hz, growing with the length
// so that no file gives more than 3876 frames.
int analysisHopSamples (double durationSeconds);

// max(ceil(samples / hop), 1).
int analysisFrameCount (std::size_t samples, int hop);

// The magnitude spectra of a mono 22050 Hz stream and the per-frame values the
// frame features take from them.
struct SpectralFrames
{
    int frameCount = 0;
    int hop = 0;
    // frameCount rows of spectrumBins magnitudes; bins 0 and 1 hold 0, bins
    // 2..1023 the transform's magnitudes (bin 1023 included).
    SpectralMatrix spectrum;
    std::vector<float> rms;      // of the frame's 4096 unwindowed samples
    std::vector<float> centroid; // in units of 10 kHz
    std::vector<float> flatness; // 0..1
    std::vector<float> highFlux; // rise of the 5.5..10 kHz band, relative to the frame's magnitude sum

    const float* row (int frame) const { return spectrum.data() + static_cast<std::size_t> (frame) * spectrumBins; }
};

// Frames of 4096 Hann-windowed samples every `analysisHopSamples` samples (the
// last ones zero-padded). The cancellation test is polled before every frame.
// The frames are computed in chunks through `parallel`; each frame's values
// come out the same however the chunks are run.
SpectralFrames computeSpectra (const std::vector<float>& mono, double durationSeconds, const CancelTest& isCancelled,
                               const ParallelFor& parallel = {});

} // namespace quorelle
