#pragma once

// AAC streams whose frames decode to no samples at all, for the tests, the
// benchmarks and the fuzz seeds: raw ADTS frames that hold nothing but the
// element that ends a frame, and an M4A whose every frame is one such byte.

#include "support/SmfBuilder.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace quorelle::test
{

// The only element of a raw data block that ends it (ID_END, three set bits),
// padded to a byte.
inline constexpr std::uint8_t aacEndElement = 0xe0;
inline constexpr std::size_t adtsHeaderBytes = 7;

// An ADTS frame holding just the end element, with the profile, rate and
// channels of the ADTS header `like` points at.
inline Bytes emptyAdtsFrame (const std::uint8_t* like)
{
    constexpr std::size_t length = adtsHeaderBytes + 1;
    Bytes frame (like, like + adtsHeaderBytes);
    frame[1] |= 0x01; // no checksum
    frame[3] = static_cast<std::uint8_t> ((frame[3] & 0xfc) | (length >> 11));
    frame[4] = static_cast<std::uint8_t> ((length >> 3) & 0xff);
    frame[5] = static_cast<std::uint8_t> (((length & 7) << 5) | 0x1f); // buffer fullness 0x7ff: variable rate
    frame[6] = 0xfc;                                                   // one raw data block
    frame.push_back (aacEndElement);
    return frame;
}

// `adts` (a raw AAC stream of real frames) followed by frames holding only the
// end element, as many as keep the whole within `totalBytes`.
inline Bytes adtsWithEmptyFramesAfter (const Bytes& adts, std::size_t totalBytes)
{
    if (adts.size() < adtsHeaderBytes || adts[0] != 0xff || (adts[1] & 0xf0) != 0xf0)
        throw std::logic_error ("not an ADTS stream");
    const auto frame = emptyAdtsFrame (adts.data());
    Bytes bytes = adts;
    bytes.reserve (totalBytes);
    while (bytes.size() + frame.size() <= totalBytes)
        bytes.insert (bytes.end(), frame.begin(), frame.end());
    return bytes;
}

namespace detail
{
inline void appendBox (Bytes& out, const char* type, const Bytes& payload)
{
    appendBigEndian (out, static_cast<std::uint32_t> (8 + payload.size()), 4);
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), payload.begin(), payload.end());
}

inline Bytes box (const char* type, const Bytes& payload)
{
    Bytes out;
    appendBox (out, type, payload);
    return out;
}

inline Bytes numbers (std::initializer_list<std::uint32_t> values, int byteCount = 4)
{
    Bytes out;
    for (const auto value : values)
        appendBigEndian (out, value, byteCount);
    return out;
}

// An MPEG-4 descriptor (tag, one-byte length, payload).
inline Bytes descriptor (std::uint8_t tag, const Bytes& payload)
{
    return joined ({ Bytes { tag, static_cast<std::uint8_t> (payload.size()) }, payload });
}
} // namespace detail

// An M4A of one AAC-LC track, mono at `rateHz`, whose `frames` frames of 1024
// samples are each the single byte `frameByte` (by default the end element
// alone), all in one chunk after the index.
inline Bytes m4aWithOneByteFrames (std::uint32_t frames, std::uint32_t rateHz = 44100,
                                   std::uint8_t frameByte = aacEndElement)
{
    using namespace detail;
    // AAC-LC (object type 2), the rate's index, one channel.
    const auto rateIndex = rateHz == 48000 ? 3u : rateHz == 22050 ? 7u : 4u;
    const Bytes audioConfig { static_cast<std::uint8_t> (0x10 | (rateIndex >> 1)),
                              static_cast<std::uint8_t> (((rateIndex & 1) << 7) | 0x08) };
    const auto decoderConfig =
        descriptor (4, joined ({ Bytes { 0x40, 0x15, 0, 0, 0 }, numbers ({ 0, 0 }), descriptor (5, audioConfig) }));
    const auto esds =
        box ("esds",
             joined ({ numbers ({ 0 }),
                       descriptor (3, joined ({ Bytes { 0, 1, 0 }, decoderConfig, descriptor (6, Bytes { 2 }) })) }));
    const auto sampleEntry = box ("mp4a", joined ({ Bytes (6, 0), numbers ({ 1 }, 2), Bytes (8, 0),
                                                    numbers ({ 1, 16, 0, 0 }, 2), numbers ({ rateHz << 16 }), esds }));
    const auto matrix = numbers ({ 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 });
    const auto index = [&] (std::uint32_t firstFrameAt)
    {
        const auto table = box (
            "stbl",
            joined ({ box ("stsd", joined ({ numbers ({ 0, 1 }), sampleEntry })),
                      box ("stts", numbers ({ 0, 1, frames, 1024 })), box ("stsc", numbers ({ 0, 1, 1, frames, 1 })),
                      box ("stsz", numbers ({ 0, 1, frames })), box ("stco", numbers ({ 0, 1, firstFrameAt })) }));
        const auto mediaInfo =
            box ("minf",
                 joined ({ box ("smhd", numbers ({ 0, 0 })),
                           box ("dinf", box ("dref", joined ({ numbers ({ 0, 1 }), box ("url ", numbers ({ 1 })) }))),
                           table }));
        const auto media =
            box ("mdia",
                 joined ({ box ("mdhd",
                                joined ({ numbers ({ 0, 0, 0, rateHz, frames * 1024u }), numbers ({ 0x55c4, 0 }, 2) })),
                           box ("hdlr", joined ({ numbers ({ 0, 0 }), Bytes { 's', 'o', 'u', 'n' }, Bytes (13, 0) })),
                           mediaInfo }));
        const auto track = box (
            "trak", joined ({ box ("tkhd", joined ({ numbers ({ 7, 0, 0, 1, 0, 0, 0, 0 }),
                                                     numbers ({ 0, 0, 0x100, 0 }, 2), matrix, numbers ({ 0, 0 }) })),
                              media }));
        const auto movie = box (
            "moov", joined ({ box ("mvhd", joined ({ numbers ({ 0, 0, 0, rateHz, 0, 0x10000 }), numbers ({ 0x100 }, 2),
                                                     Bytes (10, 0), matrix, Bytes (24, 0), numbers ({ 2 }) })),
                              track }));
        return joined (
            { box ("ftyp", Bytes { 'M', '4', 'A', ' ', 0, 0, 0, 0, 'M', '4', 'A', ' ', 'i', 's', 'o', 'm' }), movie });
    };
    const auto headerBytes = static_cast<std::uint32_t> (index (0).size());
    auto bytes = index (headerBytes + 8);
    appendBigEndian (bytes, 8 + frames, 4);
    bytes.insert (bytes.end(), { 'm', 'd', 'a', 't' });
    bytes.insert (bytes.end(), frames, frameByte);
    return bytes;
}

} // namespace quorelle::test
