#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/SourceRecords.h"

#include <vector>

namespace quorelle
{

// Merges the whole source set (1 to 16 sources in the user's order, MIDI, audio
// or mixed) into one TrackDna: the tempo and meter map, where every source sits,
// the key centre and mode, the bar grid with its evidence, groove, cycle,
// architecture and moods. `tempoOverride` 0 is automatic, else the BPM to use;
// `tonicOverride` -1 is automatic, else the pitch class 0..11 to use. Throws
// std::runtime_error with the user's message when the set cannot be analysed.
TrackDna analyseTrackDna (const std::vector<Source>& sources, double tempoOverride, int tonicOverride);

// The engine's entry for the session's commands; the same analysis.
TrackDna analyse (const std::vector<Source>& sources, double tempoOverride, int tonicOverride);

} // namespace quorelle
