#include "engine/features/OnsetEnvelope.h"

#include "engine/features/FrameFeatures.h"
#include "engine/features/FrameTransform.h"
#include "engine/features/HarmonicPercussive.h"
#include "engine/features/Spectra.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr double lowOnsetPulseWeight = 0.6;
constexpr int framesPerCancelPoll = 8;
// Each chunk transforms the ten frames before it and the four after it again:
// long chunks keep that small, enough chunks keep every thread busy.
constexpr int framesPerChunk = 256;

// The spectrum rows of the last splitMedianSpan frames transformed, and their
// high-band flux, each frame in the slot of its number modulo the span.
class SpectrumRing
{
public:
    SpectrumRing() : rows (static_cast<std::size_t> (splitMedianSpan * spectrumBins)) {}

    float* row (int frame) { return rows.data() + static_cast<std::size_t> (slot (frame)) * spectrumBins; }
    float& highFlux (int frame) { return flux[static_cast<std::size_t> (slot (frame))]; }

    SpectrumRowsAround around (int first, int count)
    {
        SpectrumRowsAround result;
        result.count = count;
        for (int j = 0; j < count; ++j)
            result.rows[static_cast<std::size_t> (j)] = row (first + j);
        return result;
    }

private:
    static int slot (int frame) { return frame % splitMedianSpan; }

    std::vector<float> rows;
    std::array<float, splitMedianSpan> flux {};
};

// The raw onset and low-band values of frames first..last - 1 of `frameCount`.
// The percussive row of the frame before `first` is split too, for the rise.
void rawOnsetsOfFrames (const FrameTransform& transform, const juce::dsp::FFT& fft, int frameCount, int first, int last,
                        std::vector<double>& rawOnset, std::vector<double>& rawLow, const CancelTest& isCancelled)
{
    const auto firstSplit = std::max (first - 1, 0);
    auto nextRow = std::max (firstSplit - splitMedianReach, 0);
    SpectrumSteps steps (transform, fft, nextRow);
    SpectrumRing ring;
    SplitScratch scratch;
    std::vector<float> harmonic (static_cast<std::size_t> (spectrumBins));
    std::vector<float> percussive (static_cast<std::size_t> (2 * spectrumBins)); // this frame's and the one before
    const std::vector<float> silentRow (static_cast<std::size_t> (spectrumBins), 0.0f);
    const auto percussiveRow = [&] (int frame)
    { return percussive.data() + static_cast<std::size_t> (frame % 2) * spectrumBins; };

    for (int r = firstSplit; r < last; ++r)
    {
        if (r % framesPerCancelPoll == 0)
            throwIfCancelled (isCancelled);
        const auto lastAround = std::min (r + splitMedianReach, frameCount - 1);
        for (; nextRow <= lastAround; ++nextRow)
            ring.highFlux (nextRow) = relativeHighFlux (steps.next (nextRow, ring.row (nextRow), false));

        const auto firstAround = std::max (r - splitMedianReach, 0);
        splitRow (ring.around (firstAround, lastAround - firstAround + 1), ring.row (r), scratch, harmonic.data(),
                  percussiveRow (r));
        if (r < first)
            continue;
        const auto* previous = r > 0 ? percussiveRow (r - 1) : silentRow.data();
        const auto raw = rawOnsetsOfFrame (harmonic.data(), percussiveRow (r), previous, ring.highFlux (r));
        rawOnset[static_cast<std::size_t> (r)] = raw.onset;
        rawLow[static_cast<std::size_t> (r)] = raw.low;
    }
}
} // namespace

double tempoPulseOf (float onset, float lowOnset)
{
    return onset + lowOnsetPulseWeight * lowOnset;
}

std::vector<double> tempoPulseOfFrames (const std::vector<FeatureFrame>& features)
{
    std::vector<double> pulse (features.size());
    for (std::size_t i = 0; i < features.size(); ++i)
        pulse[i] = tempoPulseOf (features[i].onset, features[i].lowOnset);
    return pulse;
}

std::vector<double> shortHopTempoPulse (const std::vector<float>& mono, const CancelTest& isCancelled,
                                        const ParallelFor& parallel)
{
    const auto frameCount = analysisFrameCount (mono.size(), shortHopSamples);
    std::vector<double> rawOnset (static_cast<std::size_t> (frameCount));
    std::vector<double> rawLow (static_cast<std::size_t> (frameCount));
    const FrameTransform transform (mono, shortHopSamples);
    TransformStash transforms;
    forEachChunk (parallel, chunksCovering (frameCount, framesPerChunk),
                  [&] (int chunk)
                  {
                      const auto first = chunk * framesPerChunk;
                      const auto last = std::min (first + framesPerChunk, frameCount);
                      auto fft = transforms.take();
                      rawOnsetsOfFrames (transform, *fft, frameCount, first, last, rawOnset, rawLow, isCancelled);
                      transforms.give (fft);
                  });

    const auto onset = thresholdedOnsets (rawOnset);
    const auto lowOnset = thresholdedLowOnsets (rawLow);
    std::vector<double> pulse (onset.size());
    for (std::size_t i = 0; i < pulse.size(); ++i)
        pulse[i] = tempoPulseOf (static_cast<float> (onset[i]), static_cast<float> (lowOnset[i]));
    return pulse;
}

} // namespace quorelle
