#include "engine/import/FlacFrameHeaders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace quorelle
{
namespace
{
constexpr std::array<std::uint8_t, 256> crc8Table = []
{
    std::array<std::uint8_t, 256> table {};
    for (int byte = 0; byte < 256; ++byte)
    {
        auto crc = static_cast<std::uint8_t> (byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t> ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        table[static_cast<std::size_t> (byte)] = crc;
    }
    return table;
}();

std::uint8_t crc8 (std::uint8_t crc, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        crc = crc8Table[crc ^ data[i]];
    return crc;
}

constexpr std::size_t fixedHeaderBytes = 4; // sync code, size and rate codes, channels and bits
constexpr std::size_t longestNumberBytes = 7;
constexpr juce::int64 largestBlockSamples = 65536;
constexpr juce::int64 mostChannels = 8;

// The bytes after the coded number that hold the block size, or the rate.
std::size_t blockSizeBytes (int code)
{
    return code == 6 ? 1 : code == 7 ? 2 : 0;
}

std::size_t rateBytes (int code)
{
    return code == 12 ? 1 : code == 13 || code == 14 ? 2 : 0;
}

juce::int64 blockSamples (int code, const std::uint8_t* sizeBytes)
{
    if (code == 0) // reserved: the decoder refuses it, counted at the most
        return largestBlockSamples;
    if (code == 1)
        return 192;
    if (code <= 5)
        return juce::int64 { 576 } << (code - 2);
    if (code == 6)
        return juce::int64 { sizeBytes[0] } + 1;
    if (code == 7)
        return (juce::int64 { sizeBytes[0] } << 8 | sizeBytes[1]) + 1;
    return juce::int64 { 256 } << (code - 8);
}

juce::int64 channelsOf (int code)
{
    // Left/side, right/side and mid/side are stereo; the codes above are
    // reserved, which the decoder refuses: counted at the most.
    return code < 8 ? code + 1 : code <= 10 ? 2 : mostChannels;
}

// The bytes of the coded frame (or sample) number, from its first byte: one
// below 0x80, else one more than its leading ones, with the second bit taken
// as a one (libFLAC reads it so, where the format would refuse the byte); 0
// for 0xff, which no number starts with.
std::size_t numberBytes (std::uint8_t first)
{
    if (first < 0x80)
        return 1;
    std::size_t bytes = 2;
    for (std::uint8_t bit = 0x20; bit != 0 && (first & bit) != 0; bit >>= 1)
        ++bytes;
    return bytes <= longestNumberBytes ? bytes : 0;
}

// The value of a coded number of `bytes` bytes (numberBytes), its bits read
// as the decoder reads them: what the first byte leaves after its leading
// ones, then six from each byte after it.
std::uint64_t codedNumber (const std::uint8_t* first, std::size_t bytes)
{
    if (bytes == 1)
        return first[0];
    std::uint64_t value = first[0] & (0x7fu >> bytes);
    for (std::size_t i = 1; i < bytes; ++i)
        value = value << 6 | (first[i] & 0x3fu);
    return value;
}

// What one frame header says: its block on its channels, and its number.
struct FrameHeader
{
    juce::int64 blockSamples = 0;
    juce::int64 channels = 0;
    std::uint64_t number = 0;
    bool numbersSamples = false; // a variable block size: the number is the first sample's

    juce::int64 sampleValues() const noexcept { return blockSamples * channels; }
};

// The header at `at` (where the sync code is); none when its CRC-8 fails.
std::optional<FrameHeader> headerAt (const std::uint8_t* bytes, std::size_t size, std::size_t at)
{
    const auto available = size - at;
    if (available <= fixedHeaderBytes)
        return std::nullopt;
    const auto* header = bytes + at;
    const auto number = numberBytes (header[fixedHeaderBytes]);
    const auto sizeCode = header[2] >> 4;
    const auto fieldsEnd = fixedHeaderBytes + number + blockSizeBytes (sizeCode) + rateBytes (header[2] & 0x0f);
    if (number == 0 || fieldsEnd >= available || crc8 (0, header, fieldsEnd) != header[fieldsEnd])
        return std::nullopt;
    return FrameHeader { blockSamples (sizeCode, header + fixedHeaderBytes + number), channelsOf (header[3] >> 4),
                         codedNumber (header + fixedHeaderBytes, number), (header[1] & 1) != 0 };
}

// libFLAC fills a gap in the numbers with at most this many of the next
// frame's blocks of silence (and no more than 5 s, which is not counted: the
// work is never below the decoder's).
constexpr juce::int64 mostFilledBlocks = 50;

// Where the frames' samples have reached, header by header, and the silence
// the decoder fills in where a header's first sample lies past that.
class GapFills
{
public:
    explicit GapFills (juce::int64 fixedBlockSamples) : fixedBlock (fixedBlockSamples) {}

    juce::int64 fillBefore (const FrameHeader& header)
    {
        const auto blockNumbers = static_cast<std::uint64_t> (fixedBlock > 0 ? fixedBlock : header.blockSamples);
        // Past 2^36 samples no stream reaches: taken as far as that.
        constexpr std::uint64_t farthest = std::uint64_t { 1 } << 36;
        const auto first = header.numbersSamples ? std::min (header.number, farthest)
                                                 : std::min (header.number, farthest) * blockNumbers;
        juce::int64 fill = 0;
        if (reached && first > *reached)
            fill = std::min (static_cast<juce::int64> (first - *reached), mostFilledBlocks * header.blockSamples) *
                   header.channels;
        reached = first + static_cast<std::uint64_t> (header.blockSamples);
        return fill;
    }

private:
    juce::int64 fixedBlock;
    std::optional<std::uint64_t> reached;
};

FlacHeaderWork scanHeaders (const juce::MemoryBlock& bytes, juce::int64 limit, std::optional<GapFills> fills,
                            const CancelTest& isCancelled)
{
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    FlacHeaderWork work;
    std::size_t at = 0;
    while (at < size && work.total() <= limit)
    {
        if (at > 0)
            throwIfCancelled (isCancelled);
        const auto stretchEnd = std::min (size, at + flacHeaderScanPollBytes);
        for (; at < stretchEnd && work.total() <= limit; ++at)
        {
            const auto* next = static_cast<const std::uint8_t*> (std::memchr (data + at, 0xff, stretchEnd - at));
            if (next == nullptr)
            {
                at = stretchEnd;
                break;
            }
            at = static_cast<std::size_t> (next - data);
            if (at + 1 >= size || (data[at + 1] & 0xfe) != 0xf8)
                continue;
            if (const auto header = headerAt (data, size, at))
            {
                work.announced += header->sampleValues();
                if (fills)
                    work.filled += fills->fillBefore (*header);
            }
        }
    }
    return work;
}
} // namespace

juce::int64 flacHeaderSampleValuesUpTo (const juce::MemoryBlock& bytes, juce::int64 limit,
                                        const CancelTest& isCancelled)
{
    return scanHeaders (bytes, limit, std::nullopt, isCancelled).announced;
}

FlacHeaderWork flacHeaderWorkUpTo (const juce::MemoryBlock& bytes, juce::int64 limit, juce::int64 fixedBlockSamples,
                                   const CancelTest& isCancelled)
{
    return scanHeaders (bytes, limit, GapFills (fixedBlockSamples), isCancelled);
}

} // namespace quorelle
