#pragma once

#include "engine/records/Events.h"
#include "session/JsonChecks.h"

#include <cstdint>
#include <vector>

namespace quorelle
{

inline constexpr std::size_t maxStoredNotes = 8192;
inline constexpr std::size_t maxStoredControls = 32768;
inline constexpr std::size_t maxStoredBends = 8192;
inline constexpr std::size_t maxStoredMetaEvents = 4096;
inline constexpr std::int64_t maxStoredMidiChannel = 16;

// Readers of the stored event tuples. `ownerLength` is the length in ticks of the
// source or composition that owns the list: a note must start before it and end
// at most at it; a control, bend or meta event may lie on it.

// [start, end, pitch, velocity, channel]; returned sorted in note order.
std::vector<Note> readNoteTuples (const JsonValue& value, std::int64_t ownerLength);

// [tick, channel, controller, value], in document order; absent gives none.
std::vector<ControlEvent> readControlTuples (const JsonValue& value, std::int64_t ownerLength);

// [tick, channel, value], in document order.
std::vector<PitchBend> readBendTuples (const JsonValue& value, std::int64_t ownerLength);

// [tick, size-prefixed base64 of the raw meta event]; only well-formed tempo and
// time-signature events; returned stably sorted by tick.
std::vector<MetaEvent> readMetadataTuples (const JsonValue& value, std::int64_t ownerLength);

} // namespace quorelle
