#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/SourceRecords.h"
#include "engine/timeline/TempoPrefixTable.h"

#include <cstddef>
#include <vector>

namespace quorelle
{

inline constexpr std::size_t maxCombinedNotes = 8192;
inline constexpr double tempoConflictBpm = 0.75;

inline const char* const alignmentLimitMessage = "Source alignment exceeds the region limit.";
inline const char* const combinedNoteLimitMessage = "Combined source note limit is 8192.";
inline const char* const sourceTempoConflictWarning = "Source tempos conflict. Set BPM explicitly before generating.";
inline const char* const uncertainPulseWarning =
    "Host BPM sets the grid. Audio pulse is uncertain; check the clip timing against the DAW.";
inline const char* const hostMidiTempoConflictWarning = "Host and MIDI-file tempos conflict. Confirm a constant BPM "
                                                        "in Advanced or reimport at the intended host tempo.";

// Where every source sits on the shared timeline (`timeline` holds the merged
// map at the session BPM): fills `length`, `audioOnly`, `harmonicRatio`,
// `overview`, the tempo warnings and `tempoConflict`, and the combined `hash`.
// Refuses a source outside the region and more than 8192 notes in all.
void alignSources (const std::vector<Source>& sources, double tempoOverride, const TempoPrefixTable& timeline,
                   TrackDna& dna);

// Adds a warning unless the same text is already there.
void addWarningOnce (TrackDna& dna, const char* text);

} // namespace quorelle
