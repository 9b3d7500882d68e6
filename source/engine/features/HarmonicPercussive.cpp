/*
 * Splits a spectrogram into harmonic and percussive parts by median filtering. For each frame, one
 * median runs across the nine frames around it at each bin, and another runs across the nine bins
 * around each bin in its row. These two medians become soft masks, h² and p² over h² + p², which
 * scale the frame's own spectrum. splitHarmonicPercussive sizes both matrices and then splits
 * 32-frame chunks in parallel, each chunk with its own scratch. It then sums the finished rows in
 * frame order to get the harmonic share.
 */
#include "engine/features/HarmonicPercussive.h"

#include <algorithm>
#include <array>

namespace quorelle
{
namespace
{
constexpr int medianReach = splitMedianReach;
constexpr int medianSpan = splitMedianSpan;
constexpr int firstSplitBin = 2;
constexpr int lastSplitBin = spectrumBins - 2; // 1022
constexpr int lowestMedianBin = 1;
constexpr int framesPerCancelPoll = 8;
constexpr int framesPerChunk = 32;    // a multiple of framesPerCancelPoll
constexpr int framesPerSumPoll = 512; // well under a millisecond of adding
// Keeps the mask denominator above zero when both medians are 0; both masks then yield 0 for that
// bin.
constexpr double maskGuard = 1e-18;

// Afterwards low <= high under operator<; equal values stay as they were.
inline void order (float& low, float& high)
{
    const auto a = low;
    const auto b = high;
    low = b < a ? b : a;
    high = b < a ? a : b;
}

// The median of nine values by a fixed exchange network: the same element a
// sort would pick, without branches, so the loop below vectorises.
inline float medianOfNine (float p0, float p1, float p2, float p3, float p4, float p5, float p6, float p7, float p8)
{
    order (p1, p2);
    order (p4, p5);
    order (p7, p8);
    order (p0, p1);
    order (p3, p4);
    order (p6, p7);
    order (p1, p2);
    order (p4, p5);
    order (p7, p8);
    order (p0, p3);
    order (p5, p8);
    order (p4, p7);
    order (p3, p6);
    order (p1, p4);
    order (p2, p5);
    order (p4, p7);
    order (p4, p2);
    order (p6, p4);
    order (p4, p2);
    return p4;
}

// out[k] = median of in[0][k] .. in[8][k] for k in first..last.
void mediansAcross (const std::array<const float*, medianSpan>& in, float* out, int first, int last)
{
    // Every in[j] must be readable at each k in first..last.
    for (int k = first; k <= last; ++k)
        out[k] =
            medianOfNine (in[0][k], in[1][k], in[2][k], in[3][k], in[4][k], in[5][k], in[6][k], in[7][k], in[8][k]);
}

// Medians per bin over the spectrum rows of the frames around one frame
// (fewer frames at the ends).
void timeMedians (const SpectrumRowsAround& rows, float* out)
{
    // Only frames at least four from either end get all nine rows and the vectorised network.
    // Nearer the ends, for example frame 1 has rows 0..5 (count 6), and medianOfSamples picks
    // index 3, the upper middle.
    if (rows.count == medianSpan)
    {
        mediansAcross (rows.rows, out, firstSplitBin, lastSplitBin);
        return;
    }

    std::array<float, medianSpan> values {};
    for (int k = firstSplitBin; k <= lastSplitBin; ++k)
    {
        for (int j = 0; j < rows.count; ++j)
            values[static_cast<std::size_t> (j)] = rows.rows[static_cast<std::size_t> (j)][k];
        out[k] = medianOfSamples (values.data(), rows.count);
    }
}

// Medians over the bins around each bin of one row (fewer bins at the edges).
void frequencyMedians (const float* row, float* out)
{
    // Bins 5..lastFull read row[k-4..k+4] through shifted pointers, so no read falls below bin 1.
    // The edge bins are done in the loop below.
    constexpr int firstFull = lowestMedianBin + medianReach;
    constexpr int lastFull = maxStoredBin - medianReach;
    std::array<const float*, medianSpan> shifted {};
    for (int j = 0; j < medianSpan; ++j)
        shifted[static_cast<std::size_t> (j)] = row + j - medianReach;
    mediansAcross (shifted, out, firstFull, lastFull);

    std::array<float, medianSpan> values {};
    for (int k = firstSplitBin; k <= lastSplitBin; ++k)
    {
        if (k >= firstFull && k <= lastFull)
            continue;
        // For example k = 2 gives bins 1..6, span 6. Bin 0 never enters a median.
        const auto first = std::max (k - medianReach, lowestMedianBin);
        const auto last = std::min (k + medianReach, maxStoredBin);
        const auto span = last - first + 1;
        std::copy (row + first, row + last + 1, values.begin());
        out[k] = medianOfSamples (values.data(), span);
    }
}

// Frames first..last - 1 of both parts. Each frame reads only the spectrum.
void splitFrames (const SpectralFrames& frames, int first, int last, HarmonicPercussive& split,
                  const CancelTest& isCancelled)
{
    // One scratch per call, so chunks on different threads never share working rows.
    SplitScratch scratch;
    for (int r = first; r < last; ++r)
    {
        if (r % framesPerCancelPoll == 0)
            throwIfCancelled (isCancelled);
        SpectrumRowsAround around;
        // For example r = 2 in 100 frames: firstAround 0, count min(6, 99) - 0 + 1 = 7.
        const auto firstAround = std::max (r - medianReach, 0);
        around.count = std::min (r + medianReach, frames.frameCount - 1) - firstAround + 1;
        for (int j = 0; j < around.count; ++j)
            around.rows[static_cast<std::size_t> (j)] = frames.row (firstAround + j);
        // Only row r of each output is written, so chunks over disjoint frame ranges never touch
        // the same memory.
        splitRow (around, frames.row (r), scratch, split.harmonic.data() + static_cast<std::size_t> (r) * spectrumBins,
                  split.percussive.data() + static_cast<std::size_t> (r) * spectrumBins);
    }
}
} // namespace

SplitScratch::SplitScratch()
    : steady (static_cast<std::size_t> (spectrumBins)), transient (static_cast<std::size_t> (spectrumBins))
{
}

void splitRow (const SpectrumRowsAround& around, const float* row, SplitScratch& scratch, float* harmonic,
               float* percussive)
{
    timeMedians (around, scratch.steady.data());
    frequencyMedians (row, scratch.transient.data());

    // Bins 0, 1 and the last bin are zeroed because the loop fills only 2..lastSplitBin.
    std::fill (harmonic, harmonic + firstSplitBin, 0.0f);
    std::fill (percussive, percussive + firstSplitBin, 0.0f);
    std::fill (harmonic + lastSplitBin + 1, harmonic + spectrumBins, 0.0f);
    std::fill (percussive + lastSplitBin + 1, percussive + spectrumBins, 0.0f);
    for (int k = firstSplitBin; k <= lastSplitBin; ++k)
    {
        const double h = scratch.steady[static_cast<std::size_t> (k)];
        const double p = scratch.transient[static_cast<std::size_t> (k)];
        const double s = row[k];
        // The two masks sum to just under 1, so harmonic plus percussive is about s. For example h
        // = 3, p = 1, s = 10 gives 9 and 1.
        const auto d = h * h + p * p + maskGuard;
        harmonic[k] = static_cast<float> (h * h / d * s);
        percussive[k] = static_cast<float> (p * p / d * s);
    }
}

float medianOfSamples (float* values, int count)
{
    // Needs count >= 1; nth_element puts the count/2-th smallest value at that index.
    std::nth_element (values, values + count / 2, values + count);
    return values[count / 2];
}

HarmonicPercussive splitHarmonicPercussive (const SpectralFrames& frames, const CancelTest& isCancelled,
                                            const ParallelFor& parallel)
{
    // The matrices are sized before the chunks run, so each chunk writes its rows in place.
    HarmonicPercussive split;
    // Every chunk writes whole rows.
    split.harmonic.resize (frames.spectrum.size());
    split.percussive.resize (frames.spectrum.size());

    forEachChunk (parallel, chunksCovering (frames.frameCount, framesPerChunk),
                  [&] (int chunk)
                  {
                      // The min clamps the last chunk. For example, with 100 frames chunk 3 covers
                      // frames 96..99.
                      const auto first = chunk * framesPerChunk;
                      splitFrames (frames, first, std::min (first + framesPerChunk, frames.frameCount), split,
                                   isCancelled);
                  });

    // The ratio's sums run over the finished parts in frame order, the order
    // one pass over the frames would add them in.
    double harmonicSum = 0.0;
    double percussiveSum = 0.0;
    for (int r = 0; r < frames.frameCount; ++r)
    {
        // Polls at frames 512, 1024, and so on; frame 0 is skipped.
        if (r % framesPerSumPoll == 0 && r > 0)
            throwIfCancelled (isCancelled);
        const auto* harmonic = split.harmonicRow (r);
        const auto* percussive = split.percussiveRow (r);
        for (int k = firstSplitBin; k <= lastSplitBin; ++k)
        {
            harmonicSum += harmonic[k];
            percussiveSum += percussive[k];
        }
    }
    // The 1e-9 floor makes a silent spectrum give a ratio of 0 instead of dividing by zero. For
    // example, sums of 30 and 10 give 0.75.
    split.harmonicRatio = harmonicSum / std::max (harmonicSum + percussiveSum, 1e-9);
    return split;
}

} // namespace quorelle
