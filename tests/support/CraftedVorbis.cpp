/*
 * Builds Vorbis headers bit by bit through a little-endian bit packer, then wraps packets into Ogg
 * pages. putCodebook writes one codebook of a setup header, and vorbisSetupHeader places those
 * codebooks before a fixed floor, residues, mapping and mode. appendPages laces packets into pages
 * and takes the page sequence counter by reference, so each call numbers its pages on from the
 * last. craftedOggVorbis joins the three headers and the silent audio packets into one link, and
 * the chain and WAV builders wrap whole links.
 */
#include "support/CraftedVorbis.h"

#include "support/AudioFixtures.h"

#include <algorithm>
#include <stdexcept>

namespace quorelle::test
{
namespace
{
// Values packed as Vorbis packs them: each byte filled from its least
// significant bit on, a value's least significant bit first.
class BitWriter
{
public:
    // Appends the lowest `bits` bits of `value`; `used` counts bits across calls and opens a new
    // zero byte at each byte boundary. Example: put (5, 3) then put (1, 1) leaves one byte, 0x0d.
    BitWriter& put (std::uint64_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++used)
        {
            if (used % 8 == 0)
                bytes.push_back (0);
            if ((value >> i) & 1u)
                bytes.back() |= static_cast<std::uint8_t> (1u << (used % 8));
        }
        return *this;
    }

    BitWriter& putText (const char* text)
    {
        for (; *text != 0; ++text)
            put (static_cast<std::uint8_t> (*text), 8);
        return *this;
    }

    Bytes take() { return std::move (bytes); }

private:
    Bytes bytes;
    std::uint64_t used = 0;
};

// The count of significant bits: 0 for 0, 3 for 5.
int bitsOf (std::uint64_t value)
{
    int bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

void putCodebook (BitWriter& out, const CraftedCodebook& book)
{
    if (book.entries < 2)
        throw std::logic_error ("a crafted codebook needs two entries or more");
    // Sync pattern, dimension, entry count and the ordered flag.
    out.put (0x564342, 24).put (book.dimension, 16).put (book.entries, 24).put (1, 1); // ordered
    // The shortest complete code: `shorter` codewords of one length and the
    // rest a bit longer.
    const auto length = bitsOf (book.entries) - 1;
    // Example with 5 entries: length 2 and shorter 3, so three 2-bit and two 3-bit codewords, and
    // 3/4 + 2/8 = 1. For a power of two, shorter equals entries and the second count is skipped.
    const auto shorter = (std::uint64_t { 2 } << length) - book.entries;
    out.put (static_cast<std::uint64_t> (length - 1), 5);
    // Each count is as wide as the bit count of the entries not yet given a length: all entries
    // first, then entries minus shorter.
    out.put (shorter, bitsOf (book.entries));
    if (shorter < book.entries)
        out.put (book.entries - shorter, bitsOf (book.entries - shorter));
    out.put (static_cast<std::uint64_t> (book.lookupType), 4);
    if (book.lookupType == 0)
        return;
    out.put (0, 32).put (0, 32).put (0, 4).put (0, 1); // minimum, delta, one-bit values, no sequence
    std::uint64_t values = std::uint64_t { book.entries } * book.dimension;
    if (book.lookupType == 1)
    {
        // Raises count to the dimension but stops multiplying once it passes entries, so large
        // dimensions cannot overflow. With 2048 entries by 4095 dimensions, fits (2) fails at
        // 4096, so values stays 1.
        const auto fits = [&book] (std::uint64_t count)
        {
            std::uint64_t power = 1;
            for (std::uint32_t i = 0; i < book.dimension && power <= book.entries; ++i)
                power *= count;
            return power <= book.entries;
        };
        for (values = 1; fits (values + 1);)
            ++values;
    }
    // Each value takes one zero bit.
    for (std::uint64_t i = 0; i < values; ++i)
        out.put (0, 1);
}

// Pages of one stream holding `packets`, each packet's lacing as the format
// has it (255-byte segments and a shorter last one), a page at most 255
// segments. The last page gets `granule`, the others none.
void appendPages (Bytes& ogg, std::uint32_t serial, std::uint32_t& sequence, const std::vector<Bytes>& packets,
                  std::uint64_t granule, bool beginsStream, bool endsStream)
{
    std::vector<std::uint8_t> lacing;
    Bytes body;
    for (const auto& packet : packets)
    {
        // The loop breaks before `left` could drop below zero. A 255-byte packet laces as 255 then
        // 0, and an empty packet as a single 0.
        for (std::size_t left = packet.size();; left -= 255)
        {
            lacing.push_back (static_cast<std::uint8_t> (std::min<std::size_t> (left, 255)));
            if (left < 255)
                break;
        }
        body.insert (body.end(), packet.begin(), packet.end());
    }
    std::size_t segment = 0;
    std::size_t bodyAt = 0;
    bool continued = false;
    while (segment < lacing.size())
    {
        // A page holds at most 255 lacing values, so a long packet spills onto further pages.
        const auto count = std::min<std::size_t> (lacing.size() - segment, 255);
        const auto last = segment + count == lacing.size();
        std::size_t bodyBytes = 0;
        for (std::size_t i = 0; i < count; ++i)
            bodyBytes += lacing[segment + i];
        const auto page = ogg.size();
        ogg.insert (ogg.end(), { 'O', 'g', 'g', 'S', 0 });
        // Flag 1 continues a packet, 2 marks the stream's first page, 4 its last.
        ogg.push_back (static_cast<std::uint8_t> ((continued ? 1 : 0) | (beginsStream && segment == 0 ? 2 : 0) |
                                                  (endsStream && last ? 4 : 0)));
        // Zeros fill the rest of the 27-byte header, the checksum field included, until
        // sealOggPage gets the page.
        ogg.resize (ogg.size() + 21);
        putLittleEndian (ogg, page + 6, 8, last ? granule : ~std::uint64_t { 0 });
        putLittleEndian (ogg, page + 14, 4, serial);
        putLittleEndian (ogg, page + 18, 4, sequence++);
        ogg[page + 26] = static_cast<std::uint8_t> (count);
        ogg.insert (ogg.end(), lacing.begin() + static_cast<std::ptrdiff_t> (segment),
                    lacing.begin() + static_cast<std::ptrdiff_t> (segment + count));
        ogg.insert (ogg.end(), body.begin() + static_cast<std::ptrdiff_t> (bodyAt),
                    body.begin() + static_cast<std::ptrdiff_t> (bodyAt + bodyBytes));
        sealOggPage (ogg, page, ogg.size() - page);
        // A page ending on a 255 lacing value stops mid-packet, so the next page is flagged as a
        // continuation.
        continued = lacing[segment + count - 1] == 255;
        segment += count;
        bodyAt += bodyBytes;
    }
}
} // namespace

CraftedSetup craftedCodebooks (std::size_t count, CraftedCodebook book)
{
    CraftedSetup setup;
    setup.codebooks.assign (count, book);
    return setup;
}

CraftedSetup oneHugeCodebook()
{
    return craftedCodebooks (1, { 1u << 20 });
}

CraftedSetup manyLargeCodebooks()
{
    return craftedCodebooks (256, { 1u << 19 });
}

CraftedSetup largeLookupTables()
{
    return craftedCodebooks (256, { 2048, 4095, 1 });
}

CraftedSetup manyResidueMaps()
{
    // A class book of 2^18 entries by 18 dimensions, shared by all 64 residues.
    auto setup = craftedCodebooks (1, { 1u << 18, 18 });
    setup.residues = 64;
    setup.classifications = 2;
    return setup;
}

CraftedSetup largeLinkSetup()
{
    return craftedCodebooks (1, { 8192, 256, 1 });
}

Bytes vorbisIdentificationHeader (int channels, std::uint32_t rateHz)
{
    BitWriter out;
    // Packet type 1, the name, and version 0.
    out.put (1, 8).putText ("vorbis").put (0, 32).put (static_cast<std::uint64_t> (channels), 8).put (rateHz, 32);
    out.put (0, 32).put (0, 32).put (0, 32); // no bit rates
    out.put (8, 4).put (11, 4).put (1, 8);   // blocks of 256 and 2048 frames, framing
    return out.take();
}

Bytes vorbisCommentHeader (const std::vector<std::string>& comments, std::size_t emptyComments)
{
    BitWriter out;
    // Vendor length 0, then the count of all comments, empty ones included.
    out.put (3, 8).putText ("vorbis").put (0, 32).put (comments.size() + emptyComments, 32); // no vendor
    for (const auto& comment : comments)
        out.put (comment.size(), 32).putText (comment.c_str());
    auto header = out.take();
    // Every field so far is whole bytes, so the writer is byte-aligned and these zeros read as
    // 32-bit lengths of 0.
    header.resize (header.size() + 4 * emptyComments); // each a length of 0
    header.push_back (1);                              // framing
    return header;
}

Bytes vorbisSetupHeader (const CraftedSetup& setup)
{
    BitWriter out;
    out.put (5, 8).putText ("vorbis");
    // Stored minus one in 8 bits, which allows up to 256 codebooks.
    out.put (setup.codebooks.size() - 1, 8);
    for (const auto& book : setup.codebooks)
        putCodebook (out, book);
    out.put (0, 6).put (0, 16); // one time placeholder
    // One floor of type 1: no partitions, multiplier 1, posts 0 and 256.
    out.put (0, 6).put (1, 16).put (0, 5).put (0, 2).put (8, 4);
    // Stored minus one in 6 bits, which allows up to 64 residues.
    out.put (static_cast<std::uint64_t> (setup.residues - 1), 6);
    for (int i = 0; i < setup.residues; ++i)
    {
        out.put (1, 16).put (0, 24).put (0, 24).put (0, 24); // type 1, begin, end, partitions of 1
        // Classifications minus one, then class book 0.
        out.put (static_cast<std::uint64_t> (setup.classifications - 1), 6).put (0, 8);
        for (int c = 0; c < setup.classifications; ++c)
            out.put (0, 3).put (0, 1); // no cascade
    }
    // One mapping: no submaps, no coupling, floor 0 and residue 0.
    out.put (0, 6).put (0, 16).put (0, 1).put (0, 1).put (0, 2).put (0, 8).put (0, 8).put (0, 8);
    // One mode: short blocks, over mapping 0.
    out.put (0, 6).put (0, 1).put (0, 16).put (0, 16).put (0, 8);
    out.put (1, 1); // framing
    return out.take();
}

Bytes craftedOggVorbis (const CraftedSetup& setup, std::uint32_t serial, int audioPackets, int channels,
                        std::uint32_t rateHz, const Bytes& commentHeader)
{
    Bytes ogg;
    // Passed by reference, so page sequence numbers run on across the three appendPages calls.
    std::uint32_t sequence = 0;
    appendPages (ogg, serial, sequence, { vorbisIdentificationHeader (channels, rateHz) }, 0, true, false);
    appendPages (ogg, serial, sequence, { commentHeader, vorbisSetupHeader (setup) }, 0, false, false);
    // An audio packet's first bit says audio, and with one mode and its first
    // floor bit clear the packet is silence.
    const std::vector<Bytes> audio (static_cast<std::size_t> (audioPackets), Bytes { 0 });
    // The last audio page carries the frame count. For 400 packets that is 128 × 399 = 51072.
    appendPages (ogg, serial, sequence, audio, static_cast<std::uint64_t> (craftedOggVorbisFrames (audioPackets)),
                 false, true);
    return ogg;
}

Bytes craftedOggVorbisChain (int links, const CraftedSetup& setup, int audioPackets)
{
    Bytes chain;
    for (int link = 0; link < links; ++link)
    {
        // Serials start at 1, so every link's pages differ in serial from every other link's.
        const auto bytes = craftedOggVorbis (setup, static_cast<std::uint32_t> (link + 1), audioPackets);
        chain.insert (chain.end(), bytes.begin(), bytes.end());
    }
    return chain;
}

Bytes oggVorbisInWav (const Bytes& ogg)
{
    // The RIFF header with its size still zero, WAVE, and a format chunk of 16 bytes.
    Bytes wav { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0 };
    // The format body: tag at byte 20, channels at 22, rate at 24. Byte rate, block align and bits
    // per sample stay zero.
    wav.resize (wav.size() + 16, 0);
    putLittleEndian (wav, 20, 2, 0x6771); // Ogg Vorbis, mode 3 plus
    putLittleEndian (wav, 22, 2, 1);
    putLittleEndian (wav, 24, 4, 44100);
    wav.insert (wav.end(), { 'd', 'a', 't', 'a', 0, 0, 0, 0 });
    putLittleEndian (wav, wav.size() - 4, 4, ogg.size());
    wav.insert (wav.end(), ogg.begin(), ogg.end());
    // The RIFF size counts everything after its first 8 bytes.
    putLittleEndian (wav, 4, 4, wav.size() - 8);
    return wav;
}

} // namespace quorelle::test
