#pragma once

#include "engine/records/SessionState.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorelle
{

inline constexpr int allRoles = -1;

// The Standard MIDI File of the session's current composition: type 1 at 960
// ticks per quarter, a conductor track with the tempo and meter map, then one
// named track per exported role (every role in use, or only `role`).
juce::MidiFile buildMidiFile (const SessionState& session, int role);

// Writes that file to `destination` through a temporary file that then
// replaces it; on any failure the destination keeps its previous content.
void writeMidiFile (const SessionState& session, const juce::File& destination, int role);

} // namespace quorelle
