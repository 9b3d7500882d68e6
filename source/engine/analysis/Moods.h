#pragma once

#include "engine/analysis/AnalysisEvidence.h"
#include "engine/records/AnalysisRecords.h"

#include <cstddef>

namespace quorelle
{

inline constexpr double minMoodScore = 0.2;
inline constexpr double maxMoodScore = 0.78;

inline const char* const moodEstimateNote =
    "Mood tags are evidence-based creative estimates, not objective emotional labels.";
inline const char* const audioTranscriptionNote =
    "Audio analysis uses HPSS chroma & onset fields; individual notes are not transcribed.";
inline const char* const stemOffsetNote = "Check stem offsets in Sources. Sources are aligned without time-stretching.";

// Appends the tag when its score is above 0.2, storing at most 0.78.
void addMoodTag (TrackDna& dna, const char* tag, const char* origin, double score);

// "Hypnotic", "Spacious", "Deep" and "Energetic" from the groove, the note flow
// and the audio frames; sets `moodConfidence`.
void estimateMoods (const AnalysisEvidence& evidence, TrackDna& dna);

// The notes that close every analysis's warnings.
void appendClosingNotes (std::size_t sourceCount, TrackDna& dna);

} // namespace quorelle
