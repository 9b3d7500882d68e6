#pragma once

#include "engine/features/HarmonicPercussive.h"
#include "engine/records/SourceRecords.h"
#include "engine/features/Spectra.h"

#include <vector>

namespace quorelle
{

// One FeatureFrame per analysis frame: level, brightness and noisiness from the
// spectra; onset and kick strengths from the rise of the percussive part (after
// adaptive thresholding against the 15 frames around each frame); the tuned
// chroma, register bands and most salient low pitch of the harmonic part.
// `tuningSemitones` is the material's offset from A = 440 Hz. Polls the
// cancellation test every few frames.
std::vector<FeatureFrame> frameFeatures (const SpectralFrames& frames, const HarmonicPercussive& split,
                                         double tuningSemitones, const CancelTest& isCancelled = {});

} // namespace quorelle
