#pragma once

#include "engine/records/SourceRecords.h"
#include "session/JsonChecks.h"

#include <cstddef>

namespace quorelle
{

// The notes of all stored sources together.
inline constexpr std::size_t maxCombinedSourceNotes = 8192;

// Bounds the writer checks too, because imports can pass them: a MIDI file's own
// tempo events and its length in seconds are not limited by the import.
inline constexpr double minStoredSourceTempoBpm = 20.0;
inline constexpr double maxStoredSourceTempoBpm = 300.0;
inline constexpr double maxStoredDurationSeconds = 3600.0;

// One stored source object. `combinedNotes` counts the notes of the sources read
// before it and is raised by this one's; the limit is checked here, after the
// notes, as the document order of the checks requires.
Source readSourceJson (const JsonValue& value, int schemaVersion, std::size_t& combinedNotes);

// The feature rows of an audio source: 43 values, or 30 from older writers.
std::vector<FeatureFrame> readFeatureRows (const JsonValue& value);

} // namespace quorelle
