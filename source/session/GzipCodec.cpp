#include "session/GzipCodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quorelle
{
namespace
{
constexpr int gzipWindowBits = 15 + 16; // 15-bit window, gzip wrapper only
constexpr std::size_t firstOutputBytes = 1 << 16;
constexpr std::size_t gzipTrailerBytes = 8; // CRC-32, then the length modulo 2^32, little-endian
// zlib counts in 32-bit units; larger inputs are fed in pieces.
constexpr std::size_t zlibPieceBytes = std::numeric_limits<uInt>::max() / 2;

// The input handed to zlib in pieces its 32-bit counters can hold.
struct InputPieces
{
    const Bytef* next;
    std::size_t remaining;

    void feed (z_stream& stream)
    {
        if (stream.avail_in != 0 || remaining == 0)
            return;
        const auto piece = std::min (remaining, zlibPieceBytes);
        stream.next_in = const_cast<Bytef*> (next);
        stream.avail_in = static_cast<uInt> (piece);
        next += piece;
        remaining -= piece;
    }
};

std::uint32_t declaredLength (const void* data, std::size_t size)
{
    const auto* trailer = static_cast<const std::uint8_t*> (data) + size - 4;
    return static_cast<std::uint32_t> (trailer[0]) | (static_cast<std::uint32_t> (trailer[1]) << 8) |
           (static_cast<std::uint32_t> (trailer[2]) << 16) | (static_cast<std::uint32_t> (trailer[3]) << 24);
}
} // namespace

bool gzipCompress (const void* data, std::size_t size, int level, juce::MemoryBlock& output)
{
    const std::unique_ptr<libdeflate_compressor, decltype (&libdeflate_free_compressor)> compressor (
        libdeflate_alloc_compressor (level), &libdeflate_free_compressor);
    if (compressor == nullptr)
        return false;

    const auto bound = libdeflate_gzip_compress_bound (compressor.get(), size);
    juce::MemoryBlock compressed (bound, false);
    const auto written = libdeflate_gzip_compress (compressor.get(), data, size, compressed.getData(), bound);
    if (written == 0)
        return false;
    compressed.setSize (written);
    output.swapWith (compressed);
    return true;
}

GunzipResult gunzipLimited (const void* data, std::size_t size, std::size_t maximumBytes, std::size_t paddingBytes,
                            InflatedBytes& output)
{
    z_stream stream {};
    if (inflateInit2 (&stream, gzipWindowBits) != Z_OK)
        return GunzipResult::corrupt;

    // One byte beyond the limit is room enough to tell reaching it from passing it.
    const auto cap = maximumBytes + 1;
    std::size_t capacity = std::min (cap, firstOutputBytes);
    if (size >= gzipTrailerBytes)
        capacity = std::min (cap, std::max (capacity, static_cast<std::size_t> (declaredLength (data, size)) + 1));
    auto buffer = std::unique_ptr<char[]> (new char[capacity + paddingBytes]);

    std::size_t written = 0;
    InputPieces input { static_cast<const Bytef*> (data), size };
    auto result = GunzipResult::corrupt;

    for (;;)
    {
        input.feed (stream);
        if (written == capacity)
        {
            const auto grown = std::min (cap, capacity * 2);
            auto larger = std::unique_ptr<char[]> (new char[grown + paddingBytes]);
            std::memcpy (larger.get(), buffer.get(), written);
            buffer = std::move (larger);
            capacity = grown;
        }

        const auto room = std::min (capacity - written, zlibPieceBytes);
        stream.next_out = reinterpret_cast<Bytef*> (buffer.get() + written);
        stream.avail_out = static_cast<uInt> (room);
        const auto status = inflate (&stream, Z_NO_FLUSH);
        written += room - stream.avail_out;

        if (written > maximumBytes)
        {
            result = GunzipResult::oversized;
            break;
        }
        if (status == Z_STREAM_END)
        {
            // Exactly one member, nothing after it.
            result = (stream.avail_in == 0 && input.remaining == 0) ? GunzipResult::ok : GunzipResult::corrupt;
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && input.remaining == 0)
            break; // truncated: the input ended inside the stream
        if (status != Z_OK && status != Z_BUF_ERROR)
            break; // damaged data, bad CRC or bad length
    }

    inflateEnd (&stream);
    if (result != GunzipResult::ok)
        return result;
    std::memset (buffer.get() + written, 0, paddingBytes);
    output.data = std::move (buffer);
    output.size = written;
    return GunzipResult::ok;
}

} // namespace quorelle
