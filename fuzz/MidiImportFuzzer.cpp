// Feeds arbitrary bytes to the MIDI reader. A refusal must be a runtime_error
// with a message; an accepted file must satisfy every invariant of a Source.

#include "engine/import/MidiChunks.h"
#include "engine/import/MidiImport.h"
#include "engine/timeline/Timebase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
// Prints the named invariant to stderr and aborts, so the fuzzer records the input as a crash.
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Checks a source the reader accepted; any failed check aborts, so each bound here must hold for
// every input that readMidiSource does not refuse.
void checkSource (const quorelle::Source& source)
{
    check (! source.notes.empty(), "an accepted file has notes");
    check (source.notes.size() <= quorelle::maxSourceNotes, "note limit");
    check (source.metadata.size() <= quorelle::maxSourceMetaEvents, "metadata limit");
    check (source.length > 0 && source.length <= quorelle::canonicalRegionTicks, "length inside the region");
    // Notes must already be in noteBefore order, so that later stages can rely on it without
    // sorting again.
    check (std::is_sorted (source.notes.begin(), source.notes.end(), quorelle::noteBefore), "note order");
    for (const auto& note : source.notes)
    {
        // Each note must lie wholly inside 0..length and last at least one tick, so a note whose
        // end equals its start fails here.
        check (note.start >= 0 && note.end > note.start && note.end <= source.length, "note inside 0..length");
        check (note.pitch >= 0 && note.pitch <= 127, "pitch range");
        check (note.velocity >= 1 && note.velocity <= 127, "velocity range");
        check (note.channel >= 1 && note.channel <= 16, "channel range");
    }
    for (const auto& control : source.controls)
        check (control.controller >= 0 && control.controller <= 127 && control.value >= 0 && control.value <= 127,
               "controller range");
    for (const auto& bend : source.bends)
        check (bend.value >= 0 && bend.value <= 16383, "pitch-bend range");
    for (const auto& cell : source.waveform)
        check (cell >= 0.0f && cell <= 1.0f, "overview range");
    check (source.tempo > 0.0 && source.durationSeconds >= 0.0, "tempo and duration");
}

// The early event count must agree with what JUCE's reader makes of each track.
void checkEventCounts (const std::uint8_t* data, std::size_t size)
{
    const auto layout = quorelle::readSmfLayout (data, size);
    // Returns early when no layout is read or the division is zero or negative, as in the -6136
    // seed, so only the other files are compared with JUCE.
    if (! layout || layout->division <= 0)
        return;
    for (const auto& chunk : layout->tracks)
    {
        const auto counted = quorelle::countTrackEvents (chunk.data, chunk.size, 1 << 30);
        // Each track chunk is wrapped alone in a one-track file, so JUCE's reader sees just that
        // chunk under the file's division.
        const auto file = quorelle::singleTrackFile (layout->division, chunk);
        juce::MemoryInputStream stream (file, false);
        juce::MidiFile midi;
        check (midi.readFrom (stream, false), "a well-framed track chunk reads");
        check (midi.getTrack (0)->getNumEvents() == counted, "event count agrees with JUCE");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Runs before the import and for every input, including those the import later refuses.
    checkEventCounts (data, size);
    try
    {
        quorelle::Source source;
        quorelle::readMidiSource (data, size, source, 0.0, {});
        checkSource (source);
    }
    catch (const std::runtime_error& error)
    {
        // Only runtime_error is caught, so any other exception escapes and the fuzzer reports it;
        // a refusal with an empty message aborts.
        check (error.what()[0] != '\0', "a refusal carries a message");
    }
    return 0;
}
