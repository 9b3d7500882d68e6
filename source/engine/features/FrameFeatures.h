#pragma once

#include "engine/features/HarmonicPercussive.h"
#include "engine/features/Spectra.h"
#include "engine/records/SourceRecords.h"
#include "engine/support/ParallelFor.h"

#include <vector>

namespace quorelle
{

// A frame's onset functions before thresholding: the rise of its percussive
// part over the frame before (the kick band counted extra), relative to the
// frame's level, plus a share of its high-band flux; and the kick band's rise
// alone. `harmonicSum` is the frame's harmonic magnitude sum.
struct RawOnsets
{
    double onset = 0.0;
    double low = 0.0;
    double harmonicSum = 0.0;
};

RawOnsets rawOnsetsOfFrame (const float* harmonic, const float* percussive, const float* previousPercussive,
                            float highFlux);

// The adaptive thresholds against the 15 frames around each frame: the onset
// strengths and the low-band (kick) strengths from their raw values.
std::vector<double> thresholdedOnsets (const std::vector<double>& rawOnset);
std::vector<double> thresholdedLowOnsets (const std::vector<double>& rawLow);

// One FeatureFrame per analysis frame: level, brightness and noisiness from the
// spectra; onset and kick strengths from the rise of the percussive part (after
// adaptive thresholding against the 15 frames around each frame); the tuned
// chroma, register bands and most salient low pitch of the harmonic part.
// `tuningSemitones` is the material's offset from A = 440 Hz. Polls the
// cancellation test at every 8th frame. The frames are computed in chunks
// through `parallel`; each frame comes out the same however they are run.
std::vector<FeatureFrame> frameFeatures (const SpectralFrames& frames, const HarmonicPercussive& split,
                                         double tuningSemitones, const CancelTest& isCancelled = {},
                                         const ParallelFor& parallel = {});

} // namespace quorelle
