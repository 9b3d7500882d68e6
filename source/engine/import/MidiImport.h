#pragma once

#include "engine/support/Checks.h"
#include "engine/records/SourceRecords.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorelle
{

// Limits of a MIDI source.
inline constexpr int maxMidiTracks = 128;
inline constexpr int maxMidiEventsPerTrack = 65536;
inline constexpr std::size_t maxSourceNotes = 8192;
inline constexpr std::size_t maxSourceMetaEvents = 4096;
inline constexpr std::size_t maxSourceControls = 32768;
inline constexpr std::size_t maxSourceBends = 8192;

// Fills `source` (kind, path, name and hash already set) from the bytes of a
// Standard MIDI File, rescaled to the 960-ticks-per-quarter timeline. Throws
// std::runtime_error with the user's message on every refusal.
void readMidiSource (const void* bytes, std::size_t size, Source& source, double hostBpm,
                     const CancelTest& isCancelled);

} // namespace quorelle
