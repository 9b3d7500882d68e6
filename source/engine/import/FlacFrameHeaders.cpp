#include "engine/import/FlacFrameHeaders.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// The sample values of a header at `at` (where the sync code is), 0 when its
// CRC-8 fails.
juce::int64 headerSampleValues (const std::uint8_t* bytes, std::size_t size, std::size_t at)
{
    const auto available = size - at;
    if (available <= fixedHeaderBytes)
        return 0;
    const auto* header = bytes + at;
    const auto number = numberBytes (header[fixedHeaderBytes]);
    const auto sizeCode = header[2] >> 4;
    const auto fieldsEnd = fixedHeaderBytes + number + blockSizeBytes (sizeCode) + rateBytes (header[2] & 0x0f);
    if (number == 0 || fieldsEnd >= available || crc8 (0, header, fieldsEnd) != header[fieldsEnd])
        return 0;
    return blockSamples (sizeCode, header + fixedHeaderBytes + number) * channelsOf (header[3] >> 4);
}
} // namespace

juce::int64 flacHeaderSampleValuesUpTo (const juce::MemoryBlock& bytes, juce::int64 limit,
                                        const CancelTest& isCancelled)
{
    const auto* data = static_cast<const std::uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    juce::int64 sum = 0;
    std::size_t at = 0;
    while (at < size && sum <= limit)
    {
        if (at > 0)
            throwIfCancelled (isCancelled);
        const auto stretchEnd = std::min (size, at + flacHeaderScanPollBytes);
        for (; at < stretchEnd && sum <= limit; ++at)
        {
            const auto* next = static_cast<const std::uint8_t*> (std::memchr (data + at, 0xff, stretchEnd - at));
            if (next == nullptr)
            {
                at = stretchEnd;
                break;
            }
            at = static_cast<std::size_t> (next - data);
            if (at + 1 < size && (data[at + 1] & 0xfe) == 0xf8)
                sum += headerSampleValues (data, size, at);
        }
    }
    return sum;
}

} // namespace quorelle
