#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorelle
{

// The chunk structure of a Standard MIDI File, found without parsing any event.
// Chunks of unknown type are legal and skipped; only the header and the track
// chunks are kept, so a reader that counts every chunk as a track never sees them.
struct SmfLayout
{
    int fileType = 0;
    int trackCountInHeader = 0;
    std::int16_t division = 0; // ticks per quarter when positive; SMPTE timing when negative
    struct TrackChunk
    {
        const juce::uint8* data = nullptr;
        int size = 0;
    };
    std::vector<TrackChunk> tracks; // views into the bytes passed to readSmfLayout
};

// The layout of `bytes`, or nothing when they are not a well-formed file: no
// header (plain, or inside a RIFF wrapper), a chunk running past the end, bytes
// left over after the last chunk, a type above 2, a type 0 file with other than
// one track, or a number of track chunks other than the header says.
std::optional<SmfLayout> readSmfLayout (const void* bytes, std::size_t size);

// The number of events JUCE's track reader makes of this chunk, found by the
// same framing rules without building them, so that an oversized track can be
// refused before it is held in memory. Stops counting once `stopAfter` is passed.
int countTrackEvents (const juce::uint8* data, int size, int stopAfter);

// The events of a track chunk in the order the file holds them, at file ticks,
// framed exactly as JUCE's track reader frames them. JUCE's reader then moves
// every note-off before the note-ons at its time, which turns a note that
// starts and ends on one tick into a note-on with no end; in file order the
// note-off still follows its note-on.
juce::MidiMessageSequence readTrackInFileOrder (const SmfLayout::TrackChunk& track);

// A one-track type 0 file holding just this chunk, for JUCE's reader.
juce::MemoryBlock singleTrackFile (std::int16_t division, const SmfLayout::TrackChunk& track);

} // namespace quorelle
