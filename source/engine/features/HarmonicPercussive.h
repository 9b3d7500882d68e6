#pragma once

#include "engine/features/Spectra.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <vector>

namespace quorelle
{

// The element at position count / 2 of the values in ascending order (for an
// even count the upper of the two middle values). Reorders `values`.
float medianOfSamples (float* values, int count);

// The spectrum split by median filtering: a bin that stays steady over nine
// frames is harmonic, one that stands out from its nine neighbouring bins is
// percussive. Both matrices have the spectrum's shape; bins 2..1022 are filled.
struct HarmonicPercussive
{
    SpectralMatrix harmonic;
    SpectralMatrix percussive;
    double harmonicRatio = 0.5; // share of harmonic energy, 0..1

    const float* harmonicRow (int frame) const
    {
        return harmonic.data() + static_cast<std::size_t> (frame) * spectrumBins;
    }
    const float* percussiveRow (int frame) const
    {
        return percussive.data() + static_cast<std::size_t> (frame) * spectrumBins;
    }
};

// The cancellation test is polled at every 8th frame, starting with the first,
// and again at every 512th frame while the ratio is summed. The frames are split
// in chunks through `parallel`; the result is the same however they are run.
HarmonicPercussive splitHarmonicPercussive (const SpectralFrames& frames, const CancelTest& isCancelled,
                                            const ParallelFor& parallel = {});

} // namespace quorelle
