#include "session/JsonTupleReaders.h"

#include "engine/Checks.h"
#include "session/Base64Text.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr std::size_t noteTupleSize = 5;
constexpr std::size_t controlTupleSize = 4;
constexpr std::size_t bendTupleSize = 3;
constexpr std::size_t metadataTupleSize = 2;

// The raw bytes of a stored meta event: a tempo event is 6 bytes and a time
// signature 7, so their texts are far shorter than these bounds.
constexpr std::size_t maxMetadataTextCharacters = 63;
constexpr std::uint64_t maxMetadataBytes = 45;
constexpr int maxMeterNumerator = 32;
constexpr int maxMeterDenominatorPower = 5;

constexpr std::int64_t maxMidiChannel = 16;
constexpr std::int64_t maxMidiDataValue = 127;
constexpr std::int64_t maxPitchBendValue = 16383;

// The elements of a fixed-length tuple, read in order.
class TupleElements
{
public:
    TupleElements (const simdjson::dom::element& tuple, std::size_t size, const char* wrongSizeMessage)
        : array (readJsonArrayOfLength (tuple, size, wrongSizeMessage)), next (array.begin())
    {
    }

    JsonValue take()
    {
        const simdjson::dom::element element = *next;
        ++next;
        return element;
    }

private:
    simdjson::dom::array array;
    simdjson::dom::array::iterator next;
};

bool isStorableMetaEvent (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto tempo = size == 6 && b[0] == 0xff && b[1] == 0x51 && b[2] == 0x03;
    const auto meter = size == 7 && b[0] == 0xff && b[1] == 0x58 && b[2] == 0x04 && b[3] >= 1 &&
                       b[3] <= maxMeterNumerator && b[4] <= maxMeterDenominatorPower;
    return tempo || meter;
}

juce::MidiMessage readMetadataBytes (const JsonValue& value)
{
    static const char* const invalidEncoding = "Invalid metadata encoding.";
    require (value && value->type() == simdjson::dom::element_type::STRING, invalidEncoding);
    const auto text = value->get_string().value_unsafe();
    require (text.size() <= maxMetadataTextCharacters, invalidEncoding);
    juce::MemoryBlock bytes;
    require (decodeBase64Strict (text, maxMetadataBytes, bytes), invalidEncoding);
    require (isStorableMetaEvent (bytes), "Invalid MIDI metadata bytes.");
    return juce::MidiMessage (bytes.getData(), static_cast<int> (bytes.getSize()));
}
} // namespace

std::vector<Note> readNoteTuples (const JsonValue& value, std::int64_t ownerLength)
{
    const auto tuples = readJsonArray (value, maxStoredNotes);
    std::vector<Note> notes;
    notes.reserve (tuples.size());
    for (const auto tuple : tuples)
    {
        TupleElements elements (tuple, noteTupleSize, "Invalid note tuple.");
        Note note;
        note.start = readJsonInteger (elements.take(), 0, ownerLength - 1);
        note.end = readJsonInteger (elements.take(), note.start + 1, ownerLength);
        note.pitch = static_cast<int> (readJsonInteger (elements.take(), 0, maxMidiDataValue));
        note.velocity = static_cast<int> (readJsonInteger (elements.take(), 1, maxMidiDataValue));
        note.channel = static_cast<int> (readJsonInteger (elements.take(), 1, maxMidiChannel));
        notes.push_back (note);
    }
    std::stable_sort (notes.begin(), notes.end(), noteBefore);
    return notes;
}

std::vector<ControlEvent> readControlTuples (const JsonValue& value, std::int64_t ownerLength)
{
    if (! value)
        return {};
    const auto tuples = readJsonArray (value, maxStoredControls);
    std::vector<ControlEvent> controls;
    controls.reserve (tuples.size());
    for (const auto tuple : tuples)
    {
        TupleElements elements (tuple, controlTupleSize, "Invalid CC tuple.");
        ControlEvent control;
        control.tick = readJsonInteger (elements.take(), 0, ownerLength);
        control.channel = static_cast<int> (readJsonInteger (elements.take(), 1, maxMidiChannel));
        control.controller = static_cast<int> (readJsonInteger (elements.take(), 0, maxMidiDataValue));
        control.value = static_cast<int> (readJsonInteger (elements.take(), 0, maxMidiDataValue));
        controls.push_back (control);
    }
    return controls;
}

std::vector<PitchBend> readBendTuples (const JsonValue& value, std::int64_t ownerLength)
{
    const auto tuples = readJsonArray (value, maxStoredBends);
    std::vector<PitchBend> bends;
    bends.reserve (tuples.size());
    for (const auto tuple : tuples)
    {
        TupleElements elements (tuple, bendTupleSize, "Invalid pitch bend.");
        PitchBend bend;
        bend.tick = readJsonInteger (elements.take(), 0, ownerLength);
        bend.channel = static_cast<int> (readJsonInteger (elements.take(), 1, maxMidiChannel));
        bend.value = static_cast<int> (readJsonInteger (elements.take(), 0, maxPitchBendValue));
        bends.push_back (bend);
    }
    return bends;
}

std::vector<MetaEvent> readMetadataTuples (const JsonValue& value, std::int64_t ownerLength)
{
    const auto tuples = readJsonArray (value, maxStoredMetaEvents);
    std::vector<MetaEvent> events;
    events.reserve (tuples.size());
    for (const auto tuple : tuples)
    {
        TupleElements elements (tuple, metadataTupleSize, "Invalid metadata tuple.");
        MetaEvent event;
        event.tick = readJsonInteger (elements.take(), 0, ownerLength);
        event.message = readMetadataBytes (elements.take());
        events.push_back (std::move (event));
    }
    sortMetaEvents (events);
    return events;
}

} // namespace quorelle
