#pragma once

#include "engine/records/AnalysisRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorelle
{

inline const char* const invalidMeterMessage = "Invalid or unsupported meter.";
inline const char* const meterCapacityMessage = "Meter map exceeds analysis capacity.";

// Lays bars from tick 0 to `length` after the time-signature events of the
// tempo map (4/4 until the first), one empty BarHarmony per bar, and sets the
// meter of the first bar. A meter change inside a bar ends that bar there; a
// bar that would leave less than one grid cell (a 96th of its meter) before
// `length` runs to `length`.
void buildBarGrid (const std::vector<MetaEvent>& tempoMap, std::int64_t length, TrackDna& dna);

// The last bar starting at or before the tick (the first bar for earlier ticks).
// `bars` must not be empty.
std::size_t barIndexAt (const std::vector<Bar>& bars, std::int64_t tick);

// The 96-cell position of a tick in its bar, measured on the bar's full meter.
int cellInBar (const Bar& bar, std::int64_t tick);

// Seven-semitone register band of a MIDI pitch from MIDI 24, 0..11.
int registerBandOf (int pitch);

} // namespace quorelle
