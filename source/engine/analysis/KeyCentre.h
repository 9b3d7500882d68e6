#pragma once

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/records/AnalysisRecords.h"

#include <array>

namespace quorelle
{

using ScaleProfile = std::array<double, 12>;

// The six profiles the centre is weighed against, index 0 = the tonic; the
// profile at position p (1..6) stands for the Scale value p (Major .. Mixolydian).
extern const std::array<ScaleProfile, 6> scaleProfiles;

inline const char* const noPitchCentreWarning = "No reliable pitch centre. Choose a key in Advanced.";
inline const char* const ambiguousCentreWarning =
    "Ambiguous centre: open intervals until corrected. Scale is unconfirmed.";

// Pearson correlation of the weights read from pitch class `tonic` upward with
// the profile.
double profileCorrelation (const std::array<double, 12>& weights, const ScaleProfile& profile, int tonic);

// Finds `tonic`, `tonicConfidence`, `tonicScores`, `mode` and `modeConfidence`
// from `pitchClassWeights` and the bass weights; a tonic override of 0..11
// replaces the detected tonic. Appends the centre warning.
void findKeyCentre (const AnalysisEvidence& evidence, int tonicOverride, TrackDna& dna);

// The warning for a missing or uncertain centre, if any.
void addCentreWarning (TrackDna& dna);

} // namespace quorelle
