#pragma once

#include "engine/features/Spectra.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <array>
#include <vector>

namespace quorelle
{

// The element at position count / 2 of the values in ascending order (for an
// even count the upper of the two middle values). Reorders `values`.
float medianOfSamples (float* values, int count);

// The median filters reach four frames (and four bins) on each side.
inline constexpr int splitMedianReach = 4;
inline constexpr int splitMedianSpan = 2 * splitMedianReach + 1;

// The spectrum rows of the frames max(r - 4, 0) .. min(r + 4, F - 1) around a
// frame r, in frame order: the time median's reach.
struct SpectrumRowsAround
{
    std::array<const float*, splitMedianSpan> rows {};
    int count = 0;
};

// Working rows of one thread's split: the time and frequency medians of a frame.
struct SplitScratch
{
    SplitScratch();
    std::vector<float> steady;
    std::vector<float> transient;
};

// Frame r's spectrum `row` into its harmonic and percussive rows (spectrumBins
// values each, bins 2..1022 filled, the others 0), from the rows `around` it.
void splitRow (const SpectrumRowsAround& around, const float* row, SplitScratch& scratch, float* harmonic,
               float* percussive);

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
