/*
 * TrackBuilder collects (tick, message) pairs in the order they are added and turns them into a
 * delta-timed chunk body only when body() is called. SmfBuilder keeps whole chunks in the order
 * given. bytes() writes the MThd header and then each chunk with its tag and a 4-byte length.
 * Every channel message carries its own status byte, so running status never appears. The two
 * builders share no state: track() copies a finished body, so a TrackBuilder can be reused or
 * changed afterwards.
 */
#pragma once

// Builds Standard MIDI File bytes for tests, benchmarks and fuzz seeds,
// including malformed files that no MIDI library would write.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quorelle::test
{

using Bytes = std::vector<std::uint8_t>;

// The parts one after another.
inline Bytes joined (std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        out.insert (out.end(), part.begin(), part.end());
    return out;
}

// Splits the value into 7-bit groups, least significant first, then writes them most significant
// first with bit 0x80 set on all but the last. For example, 200 (0xC8) gives groups 0x48 and 0x01
// and is written as 0x81 0x48. The do-while makes 0 a single 0x00, and five groups cover all 32
// bits.
inline void appendVariableLength (Bytes& out, std::uint32_t value)
{
    std::uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = static_cast<std::uint8_t> (value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back (static_cast<std::uint8_t> (groups[--count] | 0x80));
    out.push_back (groups[0]);
}

// Writes only the low byteCount bytes, most significant first; higher bytes are dropped. For
// example, 500000 with 3 bytes gives 07 A1 20.
inline void appendBigEndian (Bytes& out, std::uint32_t value, int byteCount)
{
    for (int i = byteCount - 1; i >= 0; --i)
        out.push_back (static_cast<std::uint8_t> ((value >> (8 * i)) & 0xff));
}

// One track's events at absolute file ticks; serialised in tick order (stable,
// so events at one tick keep the order they were added in).
class TrackBuilder
{
public:
    // The message is stored exactly as given and is not checked, so malformed or truncated events
    // can be written.
    TrackBuilder& raw (std::uint32_t tick, Bytes message)
    {
        events.push_back ({ tick, std::move (message) });
        return *this;
    }

    TrackBuilder& noteOn (std::uint32_t tick, int channel, int key, int velocity)
    {
        return raw (tick, { status (0x90, channel), byte (key), byte (velocity) });
    }

    TrackBuilder& noteOff (std::uint32_t tick, int channel, int key)
    {
        // The release velocity is always 0x40.
        return raw (tick, { status (0x80, channel), byte (key), 0x40 });
    }

    // If end is before start, the sort in body() puts the note-off ahead of the note-on.
    TrackBuilder& note (std::uint32_t start, std::uint32_t end, int channel, int key, int velocity)
    {
        noteOn (start, channel, key, velocity);
        return noteOff (end, channel, key);
    }

    TrackBuilder& controller (std::uint32_t tick, int channel, int number, int value)
    {
        return raw (tick, { status (0xb0, channel), byte (number), byte (value) });
    }

    // Takes a 14-bit value and writes its low 7 bits, then its high 7 bits. For example, 8192
    // gives 0x00 0x40; bits above 14 are lost.
    TrackBuilder& pitchBend (std::uint32_t tick, int channel, int value)
    {
        return raw (tick, { status (0xe0, channel), byte (value & 0x7f), byte ((value >> 7) & 0x7f) });
    }

    TrackBuilder& meta (std::uint32_t tick, int type, const Bytes& data)
    {
        Bytes message { 0xff, byte (type) };
        appendVariableLength (message, static_cast<std::uint32_t> (data.size()));
        message.insert (message.end(), data.begin(), data.end());
        return raw (tick, std::move (message));
    }

    TrackBuilder& tempo (std::uint32_t tick, std::uint32_t microsecondsPerQuarter)
    {
        Bytes data;
        appendBigEndian (data, microsecondsPerQuarter, 3);
        return meta (tick, 0x51, data);
    }

    TrackBuilder& timeSignature (std::uint32_t tick, int numerator, int denominatorPower)
    {
        return meta (tick, 0x58, { byte (numerator), byte (denominatorPower), 24, 8 });
    }

    // The chunk body: the events as delta-timed messages, then end of track.
    Bytes body (bool endOfTrack = true) const
    {
        // Sorts a copy, which keeps body() const and leaves the insertion order intact for later
        // calls.
        auto ordered = events;
        std::stable_sort (ordered.begin(), ordered.end(),
                          [] (const Event& a, const Event& b) { return a.tick < b.tick; });
        Bytes out;
        std::uint32_t last = 0;
        for (const auto& event : ordered)
        {
            // Ticks are ascending after the sort, so the unsigned difference never wraps.
            appendVariableLength (out, event.tick - last);
            out.insert (out.end(), event.message.begin(), event.message.end());
            last = event.tick;
        }
        // Passing false leaves the track without an end-of-track event.
        if (endOfTrack)
            out.insert (out.end(), { 0x00, 0xff, 0x2f, 0x00 });
        return out;
    }

private:
    struct Event
    {
        std::uint32_t tick;
        Bytes message;
    };

    static std::uint8_t status (int kind, int channel)
    {
        // Channels 1 to 16 become nibbles 0 to 15; other values wrap, so channel 17 gives 0.
        return static_cast<std::uint8_t> (kind | ((channel - 1) & 0x0f));
    }
    static std::uint8_t byte (int value) { return static_cast<std::uint8_t> (value); }

    std::vector<Event> events;
};

class SmfBuilder
{
public:
    explicit SmfBuilder (int divisionToUse = 960, int formatToUse = 1) : division (divisionToUse), format (formatToUse)
    {
    }

    SmfBuilder& track (const TrackBuilder& builder) { return chunk ("MTrk", builder.body()); }

    SmfBuilder& chunk (const std::string& tag, const Bytes& body)
    {
        chunks.push_back ({ tag, body });
        // Only MTrk chunks count toward the default track count, but chunks with any other tag are
        // still written.
        if (tag == "MTrk")
            ++trackChunks;
        return *this;
    }

    // Overrides the header's track count (by default the number of track chunks).
    SmfBuilder& headerTrackCount (int count)
    {
        declaredTracks = count;
        return *this;
    }

    Bytes bytes() const
    {
        Bytes out { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
        appendBigEndian (out, static_cast<std::uint32_t> (format), 2);
        // A declaredTracks of -1 means no override, so the number of MTrk chunks is used.
        appendBigEndian (out, static_cast<std::uint32_t> (declaredTracks >= 0 ? declaredTracks : trackChunks), 2);
        // Only the low 16 bits of the division are kept, so a negative division keeps its
        // two's-complement low bytes.
        appendBigEndian (out, static_cast<std::uint32_t> (division) & 0xffff, 2);
        for (const auto& c : chunks)
        {
            out.insert (out.end(), c.tag.begin(), c.tag.end());
            appendBigEndian (out, static_cast<std::uint32_t> (c.body.size()), 4);
            out.insert (out.end(), c.body.begin(), c.body.end());
        }
        return out;
    }

private:
    struct Chunk
    {
        std::string tag;
        Bytes body;
    };

    int division;
    int format;
    int trackChunks = 0;
    int declaredTracks = -1;
    std::vector<Chunk> chunks;
};

} // namespace quorelle::test
