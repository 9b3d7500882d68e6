#pragma once

#include "engine/support/Checks.h"

#include <vector>

namespace quorelle
{

// The normalised autocorrelation of `pulse` at `lag` frames:
// sum c[i] c[i + L] / (sqrt(sum c[i]^2 x sum c[i + L]^2) + 1e-12) over i = 0..F - L - 1.
double laggedFrameCorrelation (const std::vector<double>& pulse, int lag);

// What the onset functions say about the pulse.
struct TempoEstimate
{
    double framesPerSecond = 0.0;
    double bpm = 0.0;        // 0 when no lag correlates well enough; read between whole lags
    double refinedBpm = 0.0; // the same before a loop's tempo replaced it
    double bestScore = 0.0;
    double secondScore = 0.0;
    double bestCorrelation = 0.0;
    std::vector<double> correlations; // C[L] for every lag L scored, 0 elsewhere
};

// Reads the tempo from `pulse`, one value a frame of `hop` samples at 22050 Hz
// (tempoPulseOf). Scores the lags between 210 and 55 BPM with a prior around
// 120 BPM, places the best lag's period between whole frames from the
// correlation around it and around its multiples, then snaps the result to
// the tempo of a loop of 1..32 bars of 4/4 filling the file when one lies
// within 0.3 %, closer than the refinement tells tempos apart. The
// cancellation test is polled at every 16th lag.
TempoEstimate estimateTempo (const std::vector<double>& pulse, int hop, double durationSeconds,
                             const CancelTest& isCancelled);

struct TempoDecision
{
    double estimatedTempo = 0.0;
    double hostTempo = 0.0; // the caller's BPM when in 20..300, else 0
    double tempo = 0.0;     // the host's when given, else the estimate
    double confidence = 0.0;
};

// Combines the estimate with the caller's BPM. Does not refuse a tempo of 0.
TempoDecision decideTempo (const TempoEstimate& estimate, double hostBpm);

} // namespace quorelle
