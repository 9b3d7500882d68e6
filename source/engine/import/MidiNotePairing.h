#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace quorelle
{

// For every event of a track, the time (in file ticks) of the note-off that ends
// it when the event is a note-on, or nothing (not a note-on, or never ended).
//
// The pairing is JUCE's: a note-on ends at the next note-off or note-on of the
// same key and channel (a velocity-0 note-on counts as a note-off), taken in the
// order of `track` (the importer passes the file's order). It is done here in
// one pass instead of JUCE's forward scan per note-on, which grows with
// the square of the track's length.
std::vector<std::optional<double>> noteOffTimes (const juce::MidiMessageSequence& track);

} // namespace quorelle
