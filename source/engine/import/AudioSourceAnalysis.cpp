/*
 * Turns an audio file into a Source's analysis. The file is decoded to a mono stream at the
 * analysis rate, which feeds the level overview and the preview copy before it is moved into the
 * spectra stage; the spectra then feed the harmonic/percussive split, the tuning, the frame
 * features and the tempo. The order is required: the tempo must be decided before the length and
 * summariseFrames convert seconds to ticks with it. The two entry points differ only in where the
 * bytes come from, and cancellation is polled between every stage.
 */
#include "engine/import/AudioSourceAnalysis.h"

#include "engine/features/FrameFeatures.h"
#include "engine/features/FramePlacement.h"
#include "engine/features/HarmonicPercussive.h"
#include "engine/features/HitPlacement.h"
#include "engine/features/OnsetEnvelope.h"
#include "engine/features/SourceOnsets.h"
#include "engine/features/Spectra.h"
#include "engine/features/TempoEstimate.h"
#include "engine/features/Tuning.h"
#include "engine/import/Resampling.h"
#include "engine/support/LargeBuffers.h"
#include "engine/support/SourceFile.h"
#include "engine/timeline/Timebase.h"
#include "engine/timeline/Timeline.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr float minOverviewPeak = 0.000001f;
constexpr double bassChromaWeight = 2.2;
constexpr int overviewCellsPerChunk = 16;

// The onset histogram over the 96 cells of a 4/4 bar and the pitch-class
// weights, from the onset evidence and the frames placed on the source's own
// timeline.
void summariseFrames (Source& source)
{
    for (const auto& piece : sourceOnsetEvidence (source, OnsetBand::whole))
    {
        // Seconds to ticks: seconds × beats per second × ticks per quarter; at 120 BPM an onset at
        // 1.5 s is 3 quarters, so 3 × ticksPerQuarter ticks. Clamping to the duration keeps a late
        // onset from landing past the source's end.
        const auto t = std::min (piece.seconds, source.durationSeconds) * source.tempo *
                       static_cast<double> (ticksPerQuarter) / 60.0;
        // A tick outside the canonical region, or a NaN from a bad tempo, refuses the whole source
        // with the timeline's message.
        require (std::isfinite (t) && t >= 0.0 && t <= static_cast<double> (canonicalRegionTicks),
                 timelineLimitMessage);
        // Onsets falling in the same cell add their strengths.
        source.onsets[static_cast<std::size_t> (gridCellOf (std::llround (t)))] += piece.strength;
    }
    for (const auto& frame : source.features)
        for (std::size_t k = 0; k < 12; ++k)
            source.pitches[k] += frame.chroma[k] + bassChromaWeight * frame.bassChroma[k];
}
} // namespace

std::array<float, waveformCells> levelOverview (const std::vector<float>& samples, const ParallelFor& parallel)
{
    std::array<float, waveformCells> cells {};
    const auto n = static_cast<std::int64_t> (samples.size());
    forEachChunk (parallel, chunksCovering (waveformCells, overviewCellsPerChunk),
                  [&] (int chunk)
                  {
                      const auto firstCell = std::int64_t { chunk } * overviewCellsPerChunk;
                      const auto lastCell = std::min<std::int64_t> (firstCell + overviewCellsPerChunk, waveformCells);
                      // Each chunk fills its own run of cells, so the parallel chunks never write
                      // the same element.
                      for (auto j = firstCell; j < lastCell; ++j)
                      {
                          // Cell j covers samples [j·n/W, (j+1)·n/W). When n is smaller than the
                          // cell count that span can be empty, so it is widened to one sample and
                          // capped at n. With n = 0 every span is empty and every peak stays 0.
                          const auto first = j * n / waveformCells;
                          const auto last = std::min (std::max (first + 1, (j + 1) * n / waveformCells), n);
                          float peak = 0.0f;
                          for (auto i = first; i < last; ++i)
                              peak = std::max (peak, std::abs (samples[static_cast<std::size_t> (i)]));
                          cells[static_cast<std::size_t> (j)] = peak;
                      }
                  });

    // Peaks are scaled so the loudest cell is 1. When every peak is at or below 1e-6 the cells
    // keep their raw values, which avoids dividing by a near-zero peak.
    const auto largest = *std::max_element (cells.begin(), cells.end());
    if (largest > minOverviewPeak)
        for (auto& cell : cells)
            cell /= largest;
    return cells;
}

namespace
{
// Everything after the decoding.
void analyseDecodedAudio (Source& source, DecodedAudio&& audio, double hostBpm, const CancelTest& isCancelled,
                          const ParallelFor& parallel)
{
    source.sampleRate = audio.sampleRate;
    source.channels = audio.channels;
    source.durationSeconds = audio.durationSeconds;
    source.energy = audio.energy;
    // The steps between the stages poll too: each touches megabytes.
    throwIfCancelled (isCancelled);
    source.waveform = levelOverview (audio.mono, parallel);
    throwIfCancelled (isCancelled);
    // The preview copy must happen here, before the mono stream is moved away below; it keeps at
    // most maxPreviewSamples samples.
    assignCopyPolled (source.previewSamples, audio.mono.data(), std::min (audio.mono.size(), maxPreviewSamples),
                      isCancelled);
    source.previewSampleRate = analysisRateHz;
    throwIfCancelled (isCancelled);

    // The tempo reads its pulse at the short hop whatever the frames' hop, so
    // a long file's beat is not rounded to a quarter as many frames.
    auto [spectra, shortHopPulse, shortHopOnset, shortHopLowOnset] = [&]
    {
        // Moving the stream into a lambda local frees it as soon as the spectra are made, before
        // the later stages allocate theirs.
        const auto mono = std::move (audio.mono);
        return spectraAndShortHopPulse (mono, source.durationSeconds, isCancelled, parallel);
    }();
    const auto split = splitHarmonicPercussive (spectra, isCancelled, parallel);
    source.harmonicRatio = split.harmonicRatio;
    const auto tuning = tuningOffsetSemitones (split, spectra.frameCount);

    source.features = frameFeatures (spectra, split, tuning, isCancelled, parallel);
    // Past the short hop the frames carry the hits the short hop locates, and
    // the short hop's own onsets are kept beside them for the onset evidence.
    carryShortHopHits (source.features, spectra.hop, shortHopOnset, shortHopLowOnset);
    keepShortHopOnsets (source, shortHopOnset, shortHopLowOnset);
    // When the short hop gave no pulse, the pulse is taken from the frame features instead.
    const auto pulse = shortHopPulse.empty() ? tempoPulseOfFrames (source.features) : std::move (shortHopPulse);
    const auto estimate = estimateTempo (pulse, shortHopSamples, source.durationSeconds, isCancelled);
    const auto decision = decideTempo (estimate, hostBpm);
    source.estimatedTempo = decision.estimatedTempo;
    source.hostTempo = decision.hostTempo;
    source.tempo = decision.tempo;
    source.tempoConfidence = decision.confidence;
    // A tempo of zero or less is refused here, so the length and onset ticks below are never
    // computed without a tempo.
    require (source.tempo > 0.0, uncertainTempoMessage);

    source.length = secondsToTicks (source.durationSeconds, {}, source.tempo);
    summariseFrames (source);
}

} // namespace

void analyseAudioSource (Source& source, const juce::File& file, SourceFileHashing& read, double hostBpm,
                         const CancelTest& isCancelled, const ParallelFor& parallel)
{
    auto audio = decodeAudio (file, read.bytes(), isCancelled);
    source.hash = read.hash();
    // The file's bytes are dropped once decoded and hashed, so they are not held through the
    // analysis.
    read.releaseBytes();
    analyseDecodedAudio (source, std::move (audio), hostBpm, isCancelled, parallel);
}

void analyseAudioSource (Source& source, const juce::File& file, double hostBpm, const CancelTest& isCancelled,
                         const ParallelFor& parallel)
{
    auto audio = [&]
    {
        // The bytes live only inside the lambda, so they are freed once decoding returns.
        const auto bytes = readSourceFile (file, isCancelled);
        return decodeAudio (file, bytes, isCancelled);
    }();
    analyseDecodedAudio (source, std::move (audio), hostBpm, isCancelled, parallel);
}

} // namespace quorelle
