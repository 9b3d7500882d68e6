/*
 * Finds the chunks of a Standard MIDI File and frames its track events by the same byte rules as
 * JUCE's MidiMessage reader. readSmfLayout checks the header and every chunk boundary and returns
 * track views into the caller's bytes, so those bytes must outlive the layout. countTrackEvents
 * and readTrackInFileOrder then walk one track's pairs of delta time and message, carrying running
 * status from one channel message to the next. singleTrackFile rewraps one track as a file of its
 * own. The counter and the reader must keep to one framing, or a count could pass a track that
 * reads into more events.
 */
#include "engine/import/MidiChunks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>

namespace quorelle
{
namespace
{
// Each chunk starts with a four-byte tag and a four-byte big-endian length before its body.
constexpr std::size_t chunkHeaderBytes = 8;
// The header body holds type, track count and division, two bytes each; a longer header is
// accepted and its extra bytes are skipped.
constexpr std::uint32_t minHeaderLength = 6;
// Words 1 through 8 after the RIFF tag, so "MThd" is looked for at byte offsets 4, 8 and so on up
// to 32.
constexpr int riffWordsSearched = 8;

std::uint32_t readBigEndian32 (const juce::uint8* p) noexcept
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

std::uint16_t readBigEndian16 (const juce::uint8* p) noexcept
{
    return static_cast<std::uint16_t> ((p[0] << 8) | p[1]);
}

bool isTag (const juce::uint8* p, const char* tag) noexcept
{
    return std::memcmp (p, tag, 4) == 0;
}

// Offset of the "MThd" tag: at the start, or (as JUCE accepts) within the first
// words after a "RIFF" tag.
std::optional<std::size_t> headerOffset (const juce::uint8* data, std::size_t size)
{
    if (size >= 4 && isTag (data, "MThd"))
        return 0;
    if (size < 4 || ! isTag (data, "RIFF"))
        return std::nullopt;
    for (int word = 1; word <= riffWordsSearched; ++word)
    {
        const auto offset = static_cast<std::size_t> (word) * 4;
        // A file too short for the next word ends the search with no header.
        if (offset + 4 > size)
            return std::nullopt;
        if (isTag (data + offset, "MThd"))
            return offset;
    }
    return std::nullopt;
}

// Bytes one event's message takes, exactly as JUCE's MidiMessage reads it from a
// track (sysex with an embedded length, meta events, running status); 0 or less
// ends the track.
int messageBytes (const juce::uint8* data, int size, juce::uint8& lastStatus) noexcept
{
    auto status = static_cast<unsigned> (data[0]);
    const juce::uint8* src = data;
    int available = size;
    int used = 0;

    // A data byte in the status position means running status: the previous channel status is
    // reused, and since that byte is not in the data, one byte fewer is used than the message
    // length counts.
    if (status < 0x80)
    {
        status = lastStatus;
        used = -1;
    }
    else
    {
        --available;
        ++src;
    }

    // With no earlier channel status either, the -1 ends the track.
    if (status < 0x80)
        return used;

    if (status == 0xf0)
    {
        const auto* d = src;
        bool readAllLengthBytes = false;
        int lengthBytes = 0;
        // Leading bytes with the top bit set, up to and including the first 7-bit byte, count as
        // length bytes; after that the scan ends at 0xf7, which is included, or just before any
        // other byte with the top bit set.
        while (d < src + available)
        {
            if (*d >= 0x80)
            {
                if (*d == 0xf7)
                {
                    ++d;
                    break;
                }
                if (readAllLengthBytes)
                    break;
                ++lengthBytes;
            }
            else if (! readAllLengthBytes)
            {
                readAllLengthBytes = true;
                ++lengthBytes;
            }
            ++d;
        }
        // For F0 05 43 12 F7, lengthBytes is 1 and messageSize is 4, so all five bytes are used;
        // the 1 counts the F0 itself.
        const auto messageSize = 1 + static_cast<int> (d - (src + lengthBytes));
        used += lengthBytes + messageSize;
    }
    else if (status == 0xff)
    {
        // src + 1 skips the type byte. The claim counts status, type, the length's own bytes and
        // the data, so FF 51 03 followed by three tempo bytes uses 6. A claim past the end is cut
        // to the bytes left.
        const auto length = juce::MidiMessage::readVariableLengthValue (src + 1, available - 1);
        const auto claimed = static_cast<std::int64_t> (length.bytesUsed) + 2 + length.value;
        used += static_cast<int> (std::min<std::int64_t> (available + 1, claimed));
    }
    else
    {
        // Other messages take the length their status implies, cut to what is left; available + 1
        // counts the status byte back in.
        used += std::min (juce::MidiMessage::getMessageLengthFromFirstByte (static_cast<juce::uint8> (status)),
                          available + 1);
    }

    // Only channel statuses set running status; sysex and meta events leave it as it was.
    if ((status & 0xf0) != 0xf0)
        lastStatus = static_cast<juce::uint8> (status);
    return used;
}
} // namespace

std::optional<SmfLayout> readSmfLayout (const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);
    const auto header = headerOffset (data, size);
    // The header chunk's own tag and length must fit before its length is read.
    if (! header || *header + chunkHeaderBytes > size)
        return std::nullopt;

    const auto headerLength = readBigEndian32 (data + *header + 4);
    const auto bodyStart = *header + chunkHeaderBytes;
    // bodyStart is within size here, so the subtraction cannot wrap.
    if (headerLength < minHeaderLength || headerLength > size - bodyStart)
        return std::nullopt;

    SmfLayout layout;
    layout.fileType = readBigEndian16 (data + bodyStart);
    layout.trackCountInHeader = readBigEndian16 (data + bodyStart + 2);
    layout.division = static_cast<std::int16_t> (readBigEndian16 (data + bodyStart + 4));

    // Type 0 holds exactly one track; types above 2 are refused.
    if (layout.fileType > 2 || (layout.fileType == 0 && layout.trackCountInHeader != 1))
        return std::nullopt;

    auto position = bodyStart + headerLength;
    while (position < size)
    {
        // Trailing bytes too few for a chunk header make the file malformed.
        if (size - position < chunkHeaderBytes)
            return std::nullopt;
        const auto* chunk = data + position;
        const auto chunkLength = readBigEndian32 (chunk + 4);
        position += chunkHeaderBytes;
        // Compared with the bytes remaining, so an oversized length never moves position past
        // size.
        if (chunkLength > size - position)
            return std::nullopt;
        // Chunks of any other type are stepped over.
        if (isTag (chunk, "MTrk"))
            layout.tracks.push_back ({ chunk + chunkHeaderBytes, static_cast<int> (chunkLength) });
        position += chunkLength;
    }

    if (static_cast<int> (layout.tracks.size()) != layout.trackCountInHeader)
        return std::nullopt;
    return layout;
}

int countTrackEvents (const juce::uint8* data, int size, int stopAfter)
{
    int count = 0;
    juce::uint8 lastStatus = 0;
    // The loop runs while count is at most stopAfter, so an oversized track returns stopAfter + 1,
    // which fails the caller's <= test, and the work stays bounded.
    while (size > 0 && count <= stopAfter)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid())
            break;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        // A delay with no message after it ends the track and is not counted.
        if (size <= 0)
            break;

        const auto used = messageBytes (data, size, lastStatus);
        // A result of 0 or less ends the count.
        if (used <= 0)
            break;
        data += used;
        size -= used;
        ++count;
    }
    return count;
}

juce::MidiMessageSequence readTrackInFileOrder (const SmfLayout::TrackChunk& track)
{
    juce::MidiMessageSequence events;
    const auto* data = track.data;
    auto size = track.size;
    // Delays add up in file ticks, and each message takes the running total as its timestamp.
    double time = 0.0;
    juce::uint8 lastStatus = 0;
    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid())
            break;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        time += delay.value;
        if (size <= 0)
            break;

        int used = 0;
        // JUCE's constructor frames the message and reports in used how many bytes it took.
        juce::MidiMessage message (data, size, used, lastStatus, time);
        if (used <= 0)
            break;
        data += used;
        size -= used;

        const auto firstByte = *message.getRawData();
        // The built message carries the status running status gave it, so the next event can reuse
        // it; system statuses do not replace it.
        if ((firstByte & 0xf0) != 0xf0)
            lastStatus = firstByte;
        // Times never fall, so this appends: events at one time keep their order.
        events.addEvent (std::move (message));
    }
    return events;
}

juce::MemoryBlock singleTrackFile (std::int16_t division, const SmfLayout::TrackChunk& track)
{
    // 22 bytes: the 14-byte header chunk plus the track chunk's 8-byte header.
    juce::MemoryOutputStream out (static_cast<std::size_t> (track.size) + 22);
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    // Type 0 with one track, timed by the caller's division.
    out.writeShortBigEndian (0);
    out.writeShortBigEndian (1);
    out.writeShortBigEndian (division);
    out.write ("MTrk", 4);
    out.writeIntBigEndian (track.size);
    out.write (track.data, static_cast<std::size_t> (track.size));
    return out.getMemoryBlock();
}

} // namespace quorelle
