#pragma once

#include "engine/features/Spectra.h"
#include "engine/records/SourceRecords.h"

#include <algorithm>
#include <cstdint>

namespace quorelle
{

// A frame's stored `time` is the start of its 4096-sample window, but what the
// frame measures lies later:
// - its level and harmony describe the window's centre, half a window in;
// - its onset strengths are rises against the frame one hop earlier, so they
//   describe the point halfway between the two windows, half a hop back; and
//   a struck note rises most when its attack lies three quarters into the
//   window, where the Hann window climbs most steeply: a quarter window after
//   the centre.
// So the onset peak of a note comes (3/4 window - hop / 2) before the note:
// 128 ms, 116 ms and 93 ms at the hops of 512, 1024 and 2048 samples. Renders
// of drums, bass, piano and mixes at each hop peak 131, 121 and 94 ms before
// their notes (isolated hits on silence 168, 149 and 122 ms, pulled earlier
// by the level they are divided by): the model, not a fit, sets the delay.
inline constexpr int windowCentreSamples = fftPoints / 2;

// From the window's centre to the attack of the note whose rise peaks there.
constexpr int onsetLatencySamples (int hopSamples) noexcept
{
    return fftPoints / 4 - hopSamples / 2;
}

// How far after its start a frame's evidence is placed at the hop `hopSamples`.
constexpr double evidenceDelaySeconds (int hopSamples) noexcept
{
    return (windowCentreSamples + onsetLatencySamples (hopSamples)) / 22050.0;
}

// Where on its file's timeline, in seconds, the evidence of a frame starting
// at `startSeconds` at the hop `hopSamples` is placed. It lands at most at the
// file's end; a frame whose start lies outside the file (a damaged or
// hand-made record) keeps its start, so the checks downstream refuse or clamp
// it as they always did.
inline double evidenceSecondsAtHop (double startSeconds, int hopSamples, double durationSeconds)
{
    if (! (startSeconds >= 0.0 && startSeconds <= durationSeconds))
        return startSeconds;
    return std::min (startSeconds + evidenceDelaySeconds (hopSamples), durationSeconds);
}

// Where a frame of a file lasting `durationSeconds` places its evidence (its
// onset, percussive weight, level and harmony; the hop follows from the
// duration): every step that maps a frame onto ticks goes through here.
inline double frameEvidenceSeconds (const FeatureFrame& frame, double durationSeconds)
{
    return evidenceSecondsAtHop (frame.time, analysisHopSamples (durationSeconds), durationSeconds);
}

// Where short-hop frame `frame` of a file lasting `durationSeconds` places its
// evidence: where a frame of that hop does, whatever the hop of the file's
// own frames.
inline double shortHopEvidenceSeconds (std::int32_t frame, double durationSeconds)
{
    return evidenceSecondsAtHop (static_cast<double> (frame) * shortHopSamples / 22050.0, shortHopSamples,
                                 durationSeconds);
}

} // namespace quorelle
