#pragma once

#include "engine/features/Spectra.h"
#include "engine/records/SourceRecords.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <vector>

namespace quorelle
{

// The pulse the tempo is read from: a frame's onset strength plus 0.6 x its
// low-band (kick) strength.
double tempoPulseOf (float onset, float lowOnset);

// The pulse of every frame.
std::vector<double> tempoPulseOfFrames (const std::vector<FeatureFrame>& features);

// The pulse of a mono 22050 Hz stream at the short hop, whatever its length:
// the value the frames of that hop would carry, computed frame by frame from
// the spectrum, its harmonic-percussive split and the onset functions without
// keeping the frames' matrices. A beat of a long file then spans as many
// frames as one of a short file, so the lag search and its refinement read the
// same music the same way at every length. Runs its frames in chunks through
// `parallel` (each chunk holds only the nine spectra its medians reach) and
// polls the cancellation test at every 8th frame; the result is the same
// however the chunks are run.
std::vector<double> shortHopTempoPulse (const std::vector<float>& mono, const CancelTest& isCancelled,
                                        const ParallelFor& parallel = {});

// The frames of a file lasting `durationSeconds` (computeSpectra's) and the
// short-hop pulse when their hop is longer (shortHopTempoPulse's; empty when
// the frames lie at the short hop, whose own pulse the frames give). Both to
// the last bit as those give them, in one pass: every frame of the longer hop
// starts where a short-hop frame starts, with the same window, so the short-hop
// pass transforms it once for both. Polls the cancellation test as
// shortHopTempoPulse does (as computeSpectra does at the short hop).
struct FramesAndPulse
{
    SpectralFrames frames;
    std::vector<double> shortHopPulse;
    // The onset and low-band (kick) strengths the pulse is made of, one a
    // short-hop frame, as a frame at the short hop stores them.
    std::vector<float> shortHopOnset;
    std::vector<float> shortHopLowOnset;
};
FramesAndPulse spectraAndShortHopPulse (const std::vector<float>& mono, double durationSeconds,
                                        const CancelTest& isCancelled, const ParallelFor& parallel = {});

} // namespace quorelle
