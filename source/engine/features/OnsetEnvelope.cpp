#include "engine/features/OnsetEnvelope.h"

#include "engine/features/FrameFeatures.h"
#include "engine/features/FrameTransform.h"
#include "engine/features/HarmonicPercussive.h"
#include "engine/features/Spectra.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorelle
{
namespace
{
constexpr double lowOnsetPulseWeight = 0.6;
constexpr int framesPerCancelPoll = 8;
// Each chunk transforms six frames before it and four after it again: long
// chunks keep that small. The last frames go in short chunks, so that the
// threads run out of work at about the same time instead of most of them
// idling while the last long chunks end.
constexpr int framesPerChunk = 256;
constexpr int framesPerTailChunk = 64;
constexpr int tailFrames = 2048;

// The frames of chunk `chunk`: long chunks first, then short ones.
struct ChunkFrames
{
    explicit ChunkFrames (int frameCount)
        : longChunks (std::max (frameCount - tailFrames, 0) / framesPerChunk), tailStart (longChunks * framesPerChunk),
          frames (frameCount)
    {
    }

    int count() const { return longChunks + chunksCovering (frames - tailStart, framesPerTailChunk); }
    int first (int chunk) const
    {
        return chunk < longChunks ? chunk * framesPerChunk : tailStart + (chunk - longChunks) * framesPerTailChunk;
    }
    int last (int chunk) const { return chunk + 1 < count() ? first (chunk + 1) : frames; }

    const int longChunks;
    const int tailStart;
    const int frames;
};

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

// The frames of a longer hop that a run of short-hop frames computes on the
// way: every `ratio`-th short-hop frame starts where one of them starts, with
// the same window and the same transform, so its magnitudes serve both.
class SharedFrames
{
public:
    SharedFrames (SpectralFrames& longHopFrames, const FrameTransform& shortHopTransform)
        : frames (longHopFrames), transform (shortHopTransform), ratio (longHopFrames.hop / shortHopSamples)
    {
    }

    // Whether short-hop frame `frame` starts a frame of the longer hop; its
    // transform then takes the shape too.
    bool starts (int frame) const { return frame % ratio == 0 && frame / ratio < frames.frameCount; }

    // Takes short-hop frame `frame`, one that starts a frame of the longer hop
    // (in frame order): stores that frame's row and values when `owned`, and
    // keeps its magnitudes as the ones the next frame rises from.
    void take (int frame, const FrameSums& sums, const float* magnitudes, const float* row, bool owned)
    {
        if (owned)
        {
            const auto index = frame / ratio;
            std::copy (row, row + spectrumBins,
                       frames.spectrum.data() + static_cast<std::size_t> (index) * spectrumBins);
            auto ownSums = sums;
            ownSums.flux = highBandRise (transform, magnitudes, before.data());
            storeFrameSums (frames, index, ownSums);
        }
        std::copy (magnitudes + spectrumBins, magnitudes + transform.fluxEnd + 1, before.begin() + spectrumBins);
    }

private:
    SpectralFrames& frames;
    const FrameTransform& transform;
    const int ratio;
    // The magnitudes of the last frame of the longer hop taken (0 before the first one).
    std::vector<float> before = std::vector<float> (static_cast<std::size_t> (lastTransformBin + 1), 0.0f);
};

// The raw onset and low-band values of frames first..last - 1 of `frameCount`.
// The percussive row of the frame before `first` is split too, for the rise.
// With `longHop`, also the frames of the longer hop that start inside
// first..last - 1. A chunk that does not start at frame 0 transforms at least
// the five frames before its own, so the one before its first frame of the
// longer hop (at most four frames back) is among them.
void rawOnsetsOfFrames (const FrameTransform& transform, const juce::dsp::FFT& fft, int frameCount, int first, int last,
                        std::vector<double>& rawOnset, std::vector<double>& rawLow, SpectralFrames* longHop,
                        const CancelTest& isCancelled)
{
    const auto firstSplit = std::max (first - 1, 0);
    auto nextRow = std::max (firstSplit - splitMedianReach, 0);
    SpectrumSteps steps (transform, fft, nextRow);
    SpectrumRing ring;
    SplitScratch scratch;
    std::optional<SharedFrames> shared;
    if (longHop != nullptr)
        shared.emplace (*longHop, transform);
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
        {
            const auto sharing = shared && shared->starts (nextRow);
            const auto sums = steps.next (nextRow, ring.row (nextRow), sharing);
            ring.highFlux (nextRow) = relativeHighFlux (sums);
            if (sharing)
                shared->take (nextRow, sums, steps.magnitudes(), ring.row (nextRow),
                              nextRow >= first && nextRow < last);
        }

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

struct ShortHopOnsets
{
    std::vector<float> onset;
    std::vector<float> lowOnset;
    std::vector<double> pulse;
};

// The onset functions and pulse of `mono` at the short hop, and with `longHop`
// (sized for the stream) the frames of its longer hop.
ShortHopOnsets onsetsAndFrames (const std::vector<float>& mono, SpectralFrames* longHop, const CancelTest& isCancelled,
                                const ParallelFor& parallel)
{
    const auto frameCount = analysisFrameCount (mono.size(), shortHopSamples);
    std::vector<double> rawOnset (static_cast<std::size_t> (frameCount));
    std::vector<double> rawLow (static_cast<std::size_t> (frameCount));
    const FrameTransform transform (mono, shortHopSamples);
    TransformStash transforms;
    const ChunkFrames chunks (frameCount);
    forEachChunk (parallel, chunks.count(),
                  [&] (int chunk)
                  {
                      auto fft = transforms.take();
                      rawOnsetsOfFrames (transform, *fft, frameCount, chunks.first (chunk), chunks.last (chunk),
                                         rawOnset, rawLow, longHop, isCancelled);
                      transforms.give (fft);
                  });

    const auto onset = thresholdedOnsets (rawOnset);
    const auto lowOnset = thresholdedLowOnsets (rawLow);
    ShortHopOnsets result;
    result.onset.resize (onset.size());
    result.lowOnset.resize (onset.size());
    result.pulse.resize (onset.size());
    for (std::size_t i = 0; i < onset.size(); ++i)
    {
        result.onset[i] = static_cast<float> (onset[i]);
        result.lowOnset[i] = static_cast<float> (lowOnset[i]);
        result.pulse[i] = tempoPulseOf (result.onset[i], result.lowOnset[i]);
    }
    return result;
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
    return onsetsAndFrames (mono, nullptr, isCancelled, parallel).pulse;
}

FramesAndPulse spectraAndShortHopPulse (const std::vector<float>& mono, double durationSeconds,
                                        const CancelTest& isCancelled, const ParallelFor& parallel)
{
    FramesAndPulse result;
    if (analysisHopSamples (durationSeconds) == shortHopSamples)
    {
        result.frames = computeSpectra (mono, durationSeconds, isCancelled, parallel);
        return result;
    }
    result.frames = sizedSpectralFrames (mono.size(), durationSeconds);
    auto onsets = onsetsAndFrames (mono, &result.frames, isCancelled, parallel);
    result.shortHopPulse = std::move (onsets.pulse);
    result.shortHopOnset = std::move (onsets.onset);
    result.shortHopLowOnset = std::move (onsets.lowOnset);
    return result;
}

} // namespace quorelle
