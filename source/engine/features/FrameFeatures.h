#pragma once

#include "engine/features/HarmonicPercussive.h"
#include "engine/features/Spectra.h"
#include "engine/records/SourceRecords.h"
#include "engine/support/ParallelFor.h"

#include <vector>

namespace quorelle
{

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
