/*
 * Turns the session's composition into a Standard MIDI File and writes it to disk. `buildMidiFile`
 * checks the request, then adds the conductor track from the analysis's tempo map, followed by one
 * track per exported role. Every track is closed by `endTrack` at the composition's length or
 * later. Each role's events are sorted with a total order, so the same composition always
 * serializes to the same bytes. `writeMidiFile` builds the whole file first, then streams it
 * through a `FileReplacement`, and each step must pass `require` before the next one runs.
 */
#include "engine/output/MidiWriter.h"

#include "engine/support/Checks.h"
#include "engine/output/FileReplacement.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quorelle
{
namespace
{
// Bounds for the fallback tempo. The microseconds per quarter then range from 3,000,000 at 20 BPM
// down to 200,000 at 300 BPM, well within an int and the 24-bit MIDI tempo field.
constexpr double minFileBpm = 20.0;
constexpr double maxFileBpm = 300.0;
constexpr double microsecondsPerMinute = 60000000.0;
constexpr int trackNameMetaType = 3;
const char* const serializationFailedMessage = "MIDI serialization failed.";

// One event of a role track, ordered by tick, then note-off before controller
// before note-on, then channel, number and value: the last key makes the order
// total, so the same composition always gives the same bytes.
struct RoleEvent
{
    enum Kind
    {
        noteOff = 0,
        controller = 1,
        noteOn = 2
    };

    std::int64_t tick;
    int kind;
    int channel;
    int number;
    int value;

    bool operator<(const RoleEvent& other) const
    {
        return std::tie (tick, kind, channel, number, value) <
               std::tie (other.tick, other.kind, other.channel, other.number, other.value);
    }

    juce::MidiMessage message() const
    {
        // A note-off is always written with velocity 0, and its stored `value` is ignored.
        auto m = kind == noteOn    ? juce::MidiMessage::noteOn (channel, number, static_cast<juce::uint8> (value))
                 : kind == noteOff ? juce::MidiMessage::noteOff (channel, number, static_cast<juce::uint8> (0))
                                   : juce::MidiMessage::controllerEvent (channel, number, value);
        m.setTimeStamp (static_cast<double> (tick));
        return m;
    }
};

juce::MidiMessage at (juce::MidiMessage message, std::int64_t tick)
{
    message.setTimeStamp (static_cast<double> (tick));
    return message;
}

// End of track after the composition's length and after every event, so no
// event can follow it.
void endTrack (juce::MidiMessageSequence& track, std::int64_t length)
{
    // `getEndTime` is the timestamp of the last event, so an event past `length` pushes the end of
    // track out to that event's tick.
    const auto last = track.getNumEvents() > 0 ? track.getEndTime() : 0.0;
    track.addEvent (
        at (juce::MidiMessage::endOfTrack(), std::max<std::int64_t> (length, static_cast<std::int64_t> (last))));
}

juce::MidiMessageSequence conductorTrack (const TrackDna& analysis, std::int64_t length)
{
    juce::MidiMessageSequence track;
    bool tempoAtStart = false;
    bool meterAtStart = false;
    for (const auto& event : analysis.tempoMap)
    {
        track.addEvent (at (event.message, event.tick));
        // A tempo event or meter event at tick 0 anywhere in the map makes the matching fallback
        // unnecessary.
        tempoAtStart = tempoAtStart || (event.tick == 0 && isTempoEvent (event.message));
        meterAtStart = meterAtStart || (event.tick == 0 && isMeterEvent (event.message));
    }

    if (! tempoAtStart)
    {
        // Refused rather than truncated into a nonsense (or undefined) value.
        require (std::isfinite (analysis.bpm) && analysis.bpm >= minFileBpm && analysis.bpm <= maxFileBpm,
                 serializationFailedMessage);
        // At 120 BPM: 60,000,000 / 120 = 500,000 microseconds per quarter; any fraction is
        // dropped.
        const auto microseconds = static_cast<int> (microsecondsPerMinute / analysis.bpm);
        track.addEvent (at (juce::MidiMessage::tempoMetaEvent (microseconds), 0));
    }
    if (! meterAtStart)
        track.addEvent (
            at (juce::MidiMessage::timeSignatureMetaEvent (analysis.meterNumerator, analysis.meterDenominator), 0));

    endTrack (track, length);
    return track;
}

juce::MidiMessageSequence roleTrack (const Role& role, int index, std::int64_t length)
{
    juce::MidiMessageSequence track;
    // Indices 0, 1 and 2 give the letters A, B and C, so role 1 named "Pad" is titled "B - Pad".
    const auto letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + index));
    track.addEvent (at (juce::MidiMessage::textMetaEvent (trackNameMetaType, letter + " - " + role.name), 0));

    std::vector<RoleEvent> events;
    // Each note makes an on and an off event, and each control makes one event.
    events.reserve (role.notes.size() * 2 + role.controls.size());
    for (const auto& note : role.notes)
    {
        events.push_back ({ note.start, RoleEvent::noteOn, note.channel, note.pitch, note.velocity });
        events.push_back ({ note.end, RoleEvent::noteOff, note.channel, note.pitch, 0 });
    }
    for (const auto& control : role.controls)
        events.push_back ({ control.tick, RoleEvent::controller, control.channel, control.controller, control.value });

    // At a shared tick, a note-off sorts before a note-on. A note ending at 960 and the same pitch
    // starting again at 960 therefore gives off and then on, instead of an on that its own off
    // would cut.
    std::sort (events.begin(), events.end());
    for (const auto& event : events)
        track.addEvent (event.message());

    endTrack (track, length);
    return track;
}
} // namespace

juce::MidiFile buildMidiFile (const SessionState& session, int role)
{
    require (session.hasResult, "Generate a composition before export.");
    const auto& composition = session.composition;
    // `allRoles` exports every role in use; any other value must name a role below `voiceCount`.
    require (role >= allRoles && role < composition.voiceCount, "Invalid export role.");

    juce::MidiFile file;
    file.setTicksPerQuarterNote (static_cast<int> (ticksPerQuarter));
    file.addTrack (conductorTrack (session.analysis, composition.length));

    // `roleCount` caps the loop too, so a `voiceCount` above 3 never reads past the three-slot
    // `roles` array.
    for (int index = 0; index < composition.voiceCount && index < roleCount; ++index)
        if (role == allRoles || role == index)
            file.addTrack (roleTrack (composition.roles[static_cast<std::size_t> (index)], index, composition.length));
    return file;
}

void writeMidiFile (const SessionState& session, const juce::File& destination, int role)
{
    // Building before the replacement is created means a refused composition never touches the
    // disk.
    const auto file = buildMidiFile (session, role);

    // If the function leaves before `replaceTarget` succeeds, `replaced` stays false and the
    // destructor deletes the temporary file, so the destination stays unchanged.
    FileReplacement replacement (destination);
    auto* stream = replacement.stream();
    require (stream != nullptr, "Cannot write MIDI destination.");
    // The second argument asks JUCE for MIDI file type 1, with its tracks played together.
    require (file.writeTo (*stream, 1), serializationFailedMessage);
    // `flush` also compares the file's size on disk with the bytes written, so a short write is
    // caught here before the rename.
    require (replacement.flush(), "MIDI could not be flushed.");
    require (replacement.replaceTarget(), "Could not replace the MIDI destination.");
}

} // namespace quorelle
