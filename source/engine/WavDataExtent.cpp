/*
 * Finds the first sample byte of a WAV image held in memory by walking its RIFF or RF64 chunk
 * list. ByteView checks each read against the buffer, so a truncated or inconsistent header ends
 * the walk instead of reading past the data. The walk stops at the declared RIFF end, at the end
 * of the buffer, or at a chunk length larger than the buffer. It keeps the offset of the last data
 * chunk passed.
 */
#include "engine/WavDataExtent.h"

#include <cstring>

namespace quorelle
{
namespace
{
// A four-byte tag plus a four-byte length.
constexpr std::int64_t chunkHeaderBytes = 8;
// The RIFF or RF64 tag, its size and the WAVE tag.
constexpr std::int64_t riffHeaderBytes = 12;
// The ds64 body must hold at least the 64-bit RIFF size, data size and sample count plus the
// 32-bit table length: 8 + 8 + 8 + 4.
constexpr std::uint32_t minDs64Bytes = 28;

class ByteView
{
public:
    ByteView (const void* data, std::size_t count) : bytes (static_cast<const std::uint8_t*> (data)), size (count) {}

    bool has (std::int64_t position, std::int64_t count) const
    {
        return position >= 0 && count >= 0 && static_cast<std::uint64_t> (position + count) <= size;
    }

    bool tagAt (std::int64_t position, const char* tag) const
    {
        return has (position, 4) && std::memcmp (bytes + position, tag, 4) == 0;
    }

    // Reads from the highest byte down, so the bytes 10 27 00 00 with count 4 give 0x2710 = 10000.
    // Callers check the range with has first.
    std::uint64_t littleEndian (std::int64_t position, int count) const
    {
        std::uint64_t value = 0;
        for (int i = count; --i >= 0;)
            value = (value << 8) | bytes[position + i];
        return value;
    }

private:
    const std::uint8_t* bytes;
    std::size_t size;
};
} // namespace

std::optional<std::int64_t> wavDataStart (const void* data, std::size_t size)
{
    const ByteView view (data, size);
    if (! view.has (0, riffHeaderBytes) || ! view.tagAt (8, "WAVE"))
        return std::nullopt;

    const auto isRf64 = view.tagAt (0, "RF64");
    if (! isRf64 && ! view.tagAt (0, "RIFF"))
        return std::nullopt;

    std::int64_t position = riffHeaderBytes;
    // The RIFF size counts from after its 8-byte header, so adding 8 gives the offset where the
    // chunk list ends.
    std::uint64_t end = view.littleEndian (4, 4) + chunkHeaderBytes;
    std::uint64_t rf64DataBytes = 0;
    if (isRf64)
    {
        // RF64 keeps the real sizes in a "ds64" chunk right after "WAVE".
        if (! view.tagAt (position, "ds64") || ! view.has (position, chunkHeaderBytes + minDs64Bytes))
            return std::nullopt;
        const auto length = view.littleEndian (position + 4, 4);
        if (length < minDs64Bytes)
            return std::nullopt;
        end = view.littleEndian (position + 8, 8) + chunkHeaderBytes;
        rf64DataBytes = view.littleEndian (position + 16, 8);
        // Chunk bodies are padded to an even length: a 27-byte body occupies 28.
        position += chunkHeaderBytes + static_cast<std::int64_t> (length + (length & 1));
    }

    std::optional<std::int64_t> start;
    while (static_cast<std::uint64_t> (position) < end && view.has (position, chunkHeaderBytes))
    {
        auto length = view.littleEndian (position + 4, 4);
        if (view.tagAt (position, "data"))
        {
            start = position + chunkHeaderBytes;
            // In RF64 the 32-bit length of the data chunk need not be its real size, so the ds64
            // value replaces it whenever it is non-zero.
            if (isRf64 && rf64DataBytes > 0)
                length = rf64DataBytes;
        }
        // Lengths come from the file: a huge one simply ends the walk.
        if (length > static_cast<std::uint64_t> (size))
            break;
        position += chunkHeaderBytes + static_cast<std::int64_t> (length + (length & 1));
    }
    return start;
}

} // namespace quorelle
