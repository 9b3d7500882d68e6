#pragma once

// Metadata in the containers the import hands to FFmpeg and to JUCE, for the
// tests, the benchmarks and the fuzz seeds: ID3v2 and APE tags around raw AAC,
// descriptors added to a WMA header, and chunks added to WAV and AIFF files,
// in the numbers real files carry and in the tens of thousands.

#include "support/SmfBuilder.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorelle::test
{

struct Id3v2Frame
{
    std::string id;
    Bytes body;
    std::uint16_t flags = 0;
};

inline Bytes bytesOf (const std::string& text, bool withZero = false)
{
    Bytes bytes (text.begin(), text.end());
    if (withZero)
        bytes.push_back (0);
    return bytes;
}

inline void appendSynchsafe (Bytes& out, std::uint32_t value)
{
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back (static_cast<std::uint8_t> ((value >> shift) & 0x7f));
}

inline void appendLittleEndian (Bytes& out, std::uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

// An ID3v2.4 tag of the frames, with `paddingBytes` zeros after them.
inline Bytes id3v2Tag (const std::vector<Id3v2Frame>& frames, std::size_t paddingBytes = 0)
{
    Bytes body;
    for (const auto& frame : frames)
    {
        body.insert (body.end(), frame.id.begin(), frame.id.end());
        appendSynchsafe (body, static_cast<std::uint32_t> (frame.body.size()));
        appendBigEndian (body, frame.flags, 2);
        body.insert (body.end(), frame.body.begin(), frame.body.end());
    }
    body.resize (body.size() + paddingBytes, 0);
    Bytes tag { 'I', 'D', '3', 4, 0, 0 };
    appendSynchsafe (tag, static_cast<std::uint32_t> (body.size()));
    tag.insert (tag.end(), body.begin(), body.end());
    return tag;
}

// A text frame in ISO-8859-1.
inline Id3v2Frame textFrame (const std::string& id, const std::string& text)
{
    Bytes body { 0 };
    const auto bytes = bytesOf (text);
    body.insert (body.end(), bytes.begin(), bytes.end());
    return { id, body };
}

// A user text frame ("TXXX"): its description names the item.
inline Id3v2Frame userTextFrame (const std::string& description, const std::string& text)
{
    Bytes body { 0 };
    const auto named = bytesOf (description, true);
    const auto value = bytesOf (text);
    body.insert (body.end(), named.begin(), named.end());
    body.insert (body.end(), value.begin(), value.end());
    return { "TXXX", body };
}

// `count` user text frames, each with a description of its own.
inline std::vector<Id3v2Frame> userTextFrames (int count)
{
    std::vector<Id3v2Frame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back (userTextFrame ("d" + std::to_string (i), "v"));
    return frames;
}

// The frames a tagger writes for one song: the song's texts, a comment, a few
// user texts, a private frame and a small picture.
inline std::vector<Id3v2Frame> ordinaryId3v2Frames()
{
    std::vector<Id3v2Frame> frames { textFrame ("TIT2", "A Song"),   textFrame ("TPE1", "Someone"),
                                     textFrame ("TALB", "An Album"), textFrame ("TRCK", "3/12"),
                                     textFrame ("TDRC", "2019"),     textFrame ("TCON", "Rock"),
                                     textFrame ("TPE2", "Various"),  textFrame ("TCOM", "Writer"),
                                     textFrame ("TSSE", "Lavf59.27") };
    frames.push_back ({ "COMM", bytesOf (std::string ("\0eng\0ripped", 11)) });
    frames.push_back (userTextFrame ("MusicBrainz Album Id", "5f6a7b8c-0000-4000-8000-000000000001"));
    frames.push_back (userTextFrame ("REPLAYGAIN_TRACK_GAIN", "-6.20 dB"));
    frames.push_back (userTextFrame ("REPLAYGAIN_TRACK_PEAK", "0.988"));
    frames.push_back ({ "PRIV", bytesOf (std::string ("WM/MediaClassPrimaryID\0\xbc\x7d\x60\xd1", 27)) });
    Bytes picture = bytesOf (std::string ("\0image/jpeg\0\x03\0", 14));
    picture.insert (picture.end(), { 0xff, 0xd8, 0xff, 0xe0 });
    picture.resize (picture.size() + 3000, 0x5a);
    frames.push_back ({ "APIC", picture });
    return frames;
}

// An APE tag (version 2.000, with header and footer) of `count` items, to end
// a file.
inline Bytes apeTag (int count)
{
    Bytes items;
    for (int i = 0; i < count; ++i)
    {
        appendLittleEndian (items, 1, 4); // value bytes
        appendLittleEndian (items, 0, 4); // text, read and write
        const auto key = bytesOf ("Key" + std::to_string (i), true);
        items.insert (items.end(), key.begin(), key.end());
        items.push_back ('v');
    }
    const auto frame = [&] (std::uint32_t flags)
    {
        Bytes part = bytesOf ("APETAGEX");
        appendLittleEndian (part, 2000, 4);
        appendLittleEndian (part, items.size() + 32, 4);
        appendLittleEndian (part, static_cast<std::uint64_t> (count), 4);
        appendLittleEndian (part, flags, 4);
        part.resize (part.size() + 8, 0);
        return part;
    };
    auto tag = frame (0xa0000000); // has a header, and is it
    tag.insert (tag.end(), items.begin(), items.end());
    const auto footer = frame (0x80000000);
    tag.insert (tag.end(), footer.begin(), footer.end());
    return tag;
}

// Raw AAC with `tag` between two of its frames, about halfway.
inline Bytes adtsWithTagBetweenFrames (const Bytes& adts, const Bytes& tag)
{
    std::size_t position = 0;
    while (position < adts.size() / 2)
        position += (static_cast<std::size_t> (adts.at (position + 3) & 0x03) << 11) |
                    (static_cast<std::size_t> (adts.at (position + 4)) << 3) | (adts.at (position + 5) >> 5);
    Bytes bytes (adts.begin(), adts.begin() + static_cast<std::ptrdiff_t> (position));
    bytes.insert (bytes.end(), tag.begin(), tag.end());
    bytes.insert (bytes.end(), adts.begin() + static_cast<std::ptrdiff_t> (position), adts.end());
    return bytes;
}

// A frame whose body is `inflatedBytes` zeros compressed with zlib, as ID3v2.4
// marks one (compressed, with the length it inflates to).
inline Id3v2Frame compressedTextFrame (std::size_t inflatedBytes)
{
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        const std::vector<char> zeros (1 << 16, 0);
        for (std::size_t done = 0; done < inflatedBytes; done += zeros.size())
            zlib.write (zeros.data(), std::min (zeros.size(), inflatedBytes - done));
    }
    Bytes body;
    appendBigEndian (body, static_cast<std::uint32_t> (inflatedBytes), 4);
    const auto* data = static_cast<const std::uint8_t*> (compressed.getData());
    body.insert (body.end(), data, data + compressed.getDataSize());
    return { "TXXX", body, 0x0009 };
}

using AsfDescriptor = std::pair<std::string, Bytes>; // a name and a byte array, or a text when it ends in two zeros

inline void appendUtf16 (Bytes& out, const std::string& text)
{
    for (const auto c : text)
        appendLittleEndian (out, static_cast<std::uint8_t> (c), 2);
    appendLittleEndian (out, 0, 2);
}

// The texts a WMA encoder and a tagger write for one song.
inline std::vector<AsfDescriptor> ordinaryAsfDescriptors()
{
    std::vector<AsfDescriptor> descriptors;
    for (const auto* name : { "WM/AlbumTitle", "WM/AlbumArtist", "WM/Genre", "WM/Year", "WM/TrackNumber", "WM/Composer",
                              "WM/Publisher", "WM/EncodingTime", "WM/MediaPrimaryClassID", "WM/Lyrics", "WM/PartOfSet",
                              "WM/Mood", "WM/BeatsPerMinute", "WM/Provider", "WM/ToolName", "WMFSDKVersion" })
    {
        Bytes value;
        appendUtf16 (value, std::string ("text of ") + name);
        descriptors.push_back ({ name, value });
    }
    return descriptors;
}

// `count` descriptors, each with a name of its own.
inline std::vector<AsfDescriptor> distinctAsfDescriptors (int count)
{
    std::vector<AsfDescriptor> descriptors;
    for (int i = 0; i < count; ++i)
    {
        Bytes value;
        appendUtf16 (value, "v");
        descriptors.push_back ({ "k" + std::to_string (i), value });
    }
    return descriptors;
}

inline constexpr std::uint8_t asfExtendedContentGuid[16] = { 0x40, 0xa4, 0xd0, 0xd2, 0x07, 0xe3, 0xd2, 0x11,
                                                             0x97, 0xf0, 0x00, 0xa0, 0xc9, 0x5e, 0xa8, 0x50 };
inline constexpr std::uint8_t asfMetadataGuid[16] = { 0xea, 0xcb, 0xf8, 0xc5, 0xaf, 0x5b, 0x77, 0x48,
                                                      0x84, 0x67, 0xaa, 0x8c, 0x44, 0xfa, 0x4c, 0xca };
inline constexpr std::uint8_t asfExtendedStreamGuid[16] = { 0xcb, 0xa5, 0xe6, 0x14, 0x72, 0xc6, 0x32, 0x43,
                                                            0x83, 0x99, 0xa9, 0x69, 0x52, 0x06, 0x5b, 0x5a };
inline constexpr std::uint16_t asfByteArrayType = 1;
inline constexpr std::uint16_t asfDwordType = 3;

inline Bytes asfObject (const std::uint8_t (&guid)[16], const Bytes& body)
{
    Bytes object (guid, guid + 16);
    appendLittleEndian (object, 24 + body.size(), 8);
    object.insert (object.end(), body.begin(), body.end());
    return object;
}

// One descriptor of an Extended Content Description object.
inline void appendAsfDescriptor (Bytes& out, const std::string& name, std::uint16_t type, const Bytes& value)
{
    Bytes utf16Name;
    appendUtf16 (utf16Name, name);
    appendLittleEndian (out, utf16Name.size(), 2);
    out.insert (out.end(), utf16Name.begin(), utf16Name.end());
    appendLittleEndian (out, type, 2);
    appendLittleEndian (out, value.size(), 2);
    out.insert (out.end(), value.begin(), value.end());
}

// One record of a Metadata object, for the file as a whole.
inline void appendAsfRecord (Bytes& out, const std::string& name, std::uint16_t type, const Bytes& value)
{
    Bytes utf16Name;
    appendUtf16 (utf16Name, name);
    appendLittleEndian (out, 0, 4); // language and stream
    appendLittleEndian (out, utf16Name.size(), 2);
    appendLittleEndian (out, type, 2);
    appendLittleEndian (out, value.size(), 4);
    out.insert (out.end(), utf16Name.begin(), utf16Name.end());
    out.insert (out.end(), value.begin(), value.end());
}

// The WMA with `objects` (`objectCount` of them) as the first objects of its
// header.
inline Bytes wmaWithHeaderObjects (const Bytes& wma, const Bytes& objects, std::uint64_t objectCount = 1)
{
    static const std::uint8_t header[16] = { 0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                             0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };
    if (wma.size() < 30 || std::memcmp (wma.data(), header, 16) != 0)
        throw std::logic_error ("not an ASF file");
    std::uint64_t headerSize = 0, count = 0;
    for (int i = 7; i >= 0; --i)
        headerSize = (headerSize << 8) | wma[16 + static_cast<std::size_t> (i)];
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | wma[24 + static_cast<std::size_t> (i)];
    Bytes bytes (wma.begin(), wma.begin() + 16);
    appendLittleEndian (bytes, headerSize + objects.size(), 8);
    appendLittleEndian (bytes, count + objectCount, 4);
    bytes.insert (bytes.end(), wma.begin() + 28, wma.begin() + 30);
    bytes.insert (bytes.end(), objects.begin(), objects.end());
    bytes.insert (bytes.end(), wma.begin() + 30, wma.end());
    return bytes;
}

// An Extended Content Description object holding the descriptors (texts, or
// byte arrays when `asByteArrays`).
inline Bytes asfDescriptorObject (const std::vector<AsfDescriptor>& descriptors, bool asByteArrays = false)
{
    Bytes body;
    appendLittleEndian (body, descriptors.size(), 2);
    for (const auto& [name, value] : descriptors)
        appendAsfDescriptor (body, name, asByteArrays ? asfByteArrayType : 0, value);
    return asfObject (asfExtendedContentGuid, body);
}

// The WMA with the descriptors' object as the first object of its header.
inline Bytes wmaWithDescriptors (const Bytes& wma, const std::vector<AsfDescriptor>& descriptors,
                                 bool asByteArrays = false)
{
    return wmaWithHeaderObjects (wma, asfDescriptorObject (descriptors, asByteArrays));
}

// The WMA whose first header object (descriptors, or metadata records when
// `asRecords`) holds an aspect ratio whose value's length covers a second
// item, named ID3, holding `tag`. Readers take the ratio's four bytes and
// read the ID3 item after them.
inline Bytes wmaWithId3InAspectRatio (const Bytes& wma, const Bytes& tag, bool asRecords)
{
    const auto append = asRecords ? appendAsfRecord : appendAsfDescriptor;
    Bytes value;
    appendLittleEndian (value, 1, 4);
    append (value, "ID3", asfByteArrayType, tag);
    Bytes body;
    appendLittleEndian (body, 2, 2);
    append (body, "AspectRatioX", asfDwordType, value);
    return wmaWithHeaderObjects (wma, asfObject (asRecords ? asfMetadataGuid : asfExtendedContentGuid, body));
}

// The WMA whose header starts with an Extended Stream Properties object whose
// one payload extension claims a negative length, and then the descriptors.
inline Bytes wmaWithDescriptorsAfterNegativeExtension (const Bytes& wma, const std::vector<AsfDescriptor>& descriptors)
{
    Bytes stream (60, 0);                      // times, rates, buffers, flags, stream number, language, duration
    appendLittleEndian (stream, 0, 2);         // stream names
    appendLittleEndian (stream, 1, 2);         // payload extensions
    stream.resize (stream.size() + 16 + 2, 0); // the extension's GUID and data size
    appendLittleEndian (stream, 0xffffffff, 4);
    auto objects = asfObject (asfExtendedStreamGuid, stream);
    const auto descriptorObject = asfDescriptorObject (descriptors);
    objects.insert (objects.end(), descriptorObject.begin(), descriptorObject.end());
    return wmaWithHeaderObjects (wma, objects, 2);
}

// The WAV file with a chunk appended (the RIFF length covering it); the chunk
// claims `claimedBytes` when that is given, its body's size otherwise.
inline Bytes wavWithChunk (const Bytes& wav, const char* id, const Bytes& body, std::int64_t claimedBytes = -1)
{
    Bytes bytes = wav;
    bytes.insert (bytes.end(), id, id + 4);
    appendLittleEndian (bytes, static_cast<std::uint64_t> (claimedBytes >= 0 ? claimedBytes : body.size()), 4);
    bytes.insert (bytes.end(), body.begin(), body.end());
    if ((body.size() & 1) != 0)
        bytes.push_back (0);
    const auto riffLength = bytes.size() - 8;
    for (int i = 0; i < 4; ++i)
        bytes.at (4 + static_cast<std::size_t> (i)) = static_cast<std::uint8_t> (riffLength >> (8 * i));
    return bytes;
}

// The AIFF file with `copies` of a chunk appended (the form's length covering
// them).
inline Bytes aiffWithChunks (const Bytes& aiff, const char* id, const Bytes& body, int copies)
{
    Bytes chunk (id, id + 4);
    appendBigEndian (chunk, static_cast<std::uint32_t> (body.size()), 4);
    chunk.insert (chunk.end(), body.begin(), body.end());
    if ((body.size() & 1) != 0)
        chunk.push_back (0);
    Bytes bytes = aiff;
    bytes.reserve (aiff.size() + chunk.size() * static_cast<std::size_t> (copies));
    for (int i = 0; i < copies; ++i)
        bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    const auto formLength = bytes.size() - 8;
    for (int i = 0; i < 4; ++i)
        bytes.at (4 + static_cast<std::size_t> (i)) = static_cast<std::uint8_t> (formLength >> (8 * (3 - i)));
    return bytes;
}

// The body of an AIFF marker chunk of `count` markers with one-letter names.
inline Bytes markerList (int count)
{
    Bytes list;
    appendBigEndian (list, static_cast<std::uint32_t> (count), 2);
    for (int i = 0; i < count; ++i)
    {
        appendBigEndian (list, static_cast<std::uint32_t> (i + 1), 2); // id
        appendBigEndian (list, static_cast<std::uint32_t> (i), 4);     // position
        list.insert (list.end(), { 1, 'm' });                          // a name as a padded Pascal string
    }
    return list;
}

// The body of a LIST chunk of an adtl list holding `count` labels.
inline Bytes labelList (int count)
{
    Bytes list = bytesOf ("adtl");
    list.reserve (4 + static_cast<std::size_t> (count) * 16);
    for (int i = 0; i < count; ++i)
    {
        const auto label = bytesOf ("labl");
        list.insert (list.end(), label.begin(), label.end());
        appendLittleEndian (list, 8, 4);
        appendLittleEndian (list, static_cast<std::uint64_t> (i), 4);
        list.insert (list.end(), { 'a', 'b', 'c', 0 });
    }
    return list;
}

} // namespace quorelle::test
