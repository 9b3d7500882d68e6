/*
 * Reads the stored tuple lists (notes, controller changes, pitch bends and meta events) into
 * records. readTuples checks the size of the outer array. TupleElements checks each tuple's exact
 * length and then hands out its elements in order, and a lambda for each kind checks those
 * elements and fills one record. Times are bounded by `ownerLength`. Notes and meta events are
 * reordered after reading, while controller changes and bends keep document order. Only a missing
 * controller list gives an empty result; the other lists are required.
 */
#include "session/JsonTupleReaders.h"

#include "engine/support/Checks.h"
#include "session/Base64Text.h"

#include <algorithm>

namespace quorelle
{
namespace
{
// Each size equals the number of take calls made in the matching fill lambda.
constexpr std::size_t noteTupleSize = 5;
constexpr std::size_t controlTupleSize = 4;
constexpr std::size_t bendTupleSize = 3;
constexpr std::size_t metadataTupleSize = 2;

// The raw bytes of a stored meta event: a tempo event is 6 bytes and a time
// signature 7, so their texts are far shorter than these bounds.
constexpr std::size_t maxMetadataTextCharacters = 63;
constexpr std::uint64_t maxMetadataBytes = 45;
constexpr int maxMeterNumerator = 32;
// A time signature stores its denominator as a power of two, so 5 allows denominators up to 32.
constexpr int maxMeterDenominatorPower = 5;

constexpr std::int64_t maxMidiDataValue = 127;
// A pitch bend is a 14-bit value.
constexpr std::int64_t maxPitchBendValue = 16383;

// The elements of a fixed-length tuple, read in order.
class TupleElements
{
public:
    // take does not test for the end. It relies on the length checked here and on each fill taking
    // exactly `size` elements.
    TupleElements (const simdjson::dom::element& tuple, std::size_t size, const char* wrongSizeMessage)
        : array (readJsonArrayOfLength (tuple, size, wrongSizeMessage)), next (array.begin())
    {
    }

    JsonValue take()
    {
        // The result is never empty, so an element that is JSON null reaches the readers with the
        // null tag and fails their type tests.
        const simdjson::dom::element element = *next;
        ++next;
        return element;
    }

    // Every bound passed here fits in an int, so the narrowing keeps the value.
    int takeInt (std::int64_t low, std::int64_t high) { return static_cast<int> (readJsonInteger (take(), low, high)); }

private:
    simdjson::dom::array array;
    simdjson::dom::array::iterator next;
};

// An array of at most `maxTuples` tuples of exactly `tupleSize` elements, each
// read into one record by `fill` in document order.
template <typename Record, typename Fill>
std::vector<Record> readTuples (const JsonValue& value, std::size_t maxTuples, std::size_t tupleSize,
                                const char* wrongSizeMessage, Fill fill)
{
    // An empty value fails here, so notes, bends and metadata must be present.
    const auto tuples = readJsonArray (value, maxTuples);
    std::vector<Record> records;
    records.reserve (tuples.size());
    for (const auto tuple : tuples)
    {
        TupleElements elements (tuple, tupleSize, wrongSizeMessage);
        Record record;
        fill (elements, record);
        records.push_back (std::move (record));
    }
    return records;
}

bool isStorableMetaEvent (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    // A tempo event is FF 51 03 followed by three data bytes. A time signature is FF 58 04
    // followed by four bytes, and only its numerator (1 to 32) and denominator power (0 to 5) are
    // checked.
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
    // The length of the text is bounded before any decoding is done.
    require (text.size() <= maxMetadataTextCharacters, invalidEncoding);
    juce::MemoryBlock bytes;
    require (decodeBase64Strict (text, maxMetadataBytes, bytes), invalidEncoding);
    require (isStorableMetaEvent (bytes), "Invalid MIDI metadata bytes.");
    return juce::MidiMessage (bytes.getData(), static_cast<int> (bytes.getSize()));
}
} // namespace

std::vector<Note> readNoteTuples (const JsonValue& value, std::int64_t ownerLength)
{
    auto notes = readTuples<Note> (value, maxStoredNotes, noteTupleSize, "Invalid note tuple.",
                                   [ownerLength] (TupleElements& elements, Note& note)
                                   {
                                       // A start lies in 0..ownerLength-1 and an end lies in
                                       // start+1..ownerLength, so every note has a positive
                                       // length. With ownerLength 960, start 959 allows only end
                                       // 960. If ownerLength is 0 or less, no note passes.
                                       note.start = readJsonInteger (elements.take(), 0, ownerLength - 1);
                                       note.end = readJsonInteger (elements.take(), note.start + 1, ownerLength);
                                       note.pitch = elements.takeInt (0, maxMidiDataValue);
                                       // A velocity of 0 is refused.
                                       note.velocity = elements.takeInt (1, maxMidiDataValue);
                                       note.channel = elements.takeInt (1, maxStoredMidiChannel);
                                   });
    // The sort is stable, so notes that noteBefore ranks equal keep their document order.
    std::stable_sort (notes.begin(), notes.end(), noteBefore);
    return notes;
}

std::vector<ControlEvent> readControlTuples (const JsonValue& value, std::int64_t ownerLength)
{
    // A missing or null controller list reads as empty instead of throwing.
    if (! value)
        return {};
    return readTuples<ControlEvent> (value, maxStoredControls, controlTupleSize, "Invalid CC tuple.",
                                     [ownerLength] (TupleElements& elements, ControlEvent& control)
                                     {
                                         // Unlike a note's start, a tick may equal ownerLength.
                                         control.tick = readJsonInteger (elements.take(), 0, ownerLength);
                                         control.channel = elements.takeInt (1, maxStoredMidiChannel);
                                         control.controller = elements.takeInt (0, maxMidiDataValue);
                                         control.value = elements.takeInt (0, maxMidiDataValue);
                                     });
}

std::vector<PitchBend> readBendTuples (const JsonValue& value, std::int64_t ownerLength)
{
    return readTuples<PitchBend> (value, maxStoredBends, bendTupleSize, "Invalid pitch bend.",
                                  [ownerLength] (TupleElements& elements, PitchBend& bend)
                                  {
                                      bend.tick = readJsonInteger (elements.take(), 0, ownerLength);
                                      bend.channel = elements.takeInt (1, maxStoredMidiChannel);
                                      bend.value = elements.takeInt (0, maxPitchBendValue);
                                  });
}

std::vector<MetaEvent> readMetadataTuples (const JsonValue& value, std::int64_t ownerLength)
{
    auto events = readTuples<MetaEvent> (value, maxStoredMetaEvents, metadataTupleSize, "Invalid metadata tuple.",
                                         [ownerLength] (TupleElements& elements, MetaEvent& event)
                                         {
                                             event.tick = readJsonInteger (elements.take(), 0, ownerLength);
                                             event.message = readMetadataBytes (elements.take());
                                         });
    // The events are reordered only after every tuple has passed its checks.
    sortMetaEvents (events);
    return events;
}

} // namespace quorelle
