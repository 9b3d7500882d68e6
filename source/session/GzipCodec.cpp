/*
 * Makes and reads gzip data: a one-shot compressor, a parallel deflater, a joiner that wraps
 * deflated pieces in one gzip member, and a size-capped inflater. deflatePiece cuts its input into
 * fixed blocks, each primed with up to 32 KiB before it, and threads claim blocks through a shared
 * atomic counter. The outputs are then joined in index order and the per-block CRCs combined, so
 * the bytes do not depend on which thread did which block. joinGzipMember adds the header and a
 * trailer built from the pieces' combined CRC and length; only a piece deflated with last set ends
 * the stream. gunzipLimited accepts exactly one member and stops once the output passes the limit.
 */
#include "session/GzipCodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include "engine/support/Checks.h"
#include "engine/support/HelperThreads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace quorelle
{
namespace
{
constexpr int gzipWindowBits = 15 + 16; // 15-bit window, gzip wrapper only
// Starting output capacity for gunzipLimited when there is no trailer to read or the trailer
// declares less.
constexpr std::size_t firstOutputBytes = 1 << 16;
constexpr std::size_t gzipTrailerBytes = 8; // CRC-32, then the length modulo 2^32, little-endian
// zlib counts in 32-bit units; larger inputs are fed in pieces.
constexpr std::size_t zlibPieceBytes = std::numeric_limits<uInt>::max() / 2;

// The input handed to zlib in pieces its 32-bit counters can hold.
struct InputPieces
{
    const Bytef* next;
    std::size_t remaining;

    // A new piece is handed over only once zlib has used up the previous one, so none is skipped
    // or sent twice; a 5 GiB input goes in as three pieces.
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

// Reads the trailer's last four bytes, the length modulo 2^32, little-endian; the caller ensures
// size covers the trailer. The value only sizes the first buffer.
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

    // With output sized to libdeflate's bound the single call has room, so a zero result means
    // failure.
    const auto bound = libdeflate_gzip_compress_bound (compressor.get(), size);
    juce::MemoryBlock compressed (bound, false);
    const auto written = libdeflate_gzip_compress (compressor.get(), data, size, compressed.getData(), bound);
    if (written == 0)
        return false;
    compressed.setSize (written);
    // output is changed only on success, by swap.
    output.swapWith (compressed);
    return true;
}

namespace
{
constexpr int rawDeflateWindowBits = -15; // 15-bit window, no wrapper
constexpr int deflateMemoryLevel = 8;
constexpr std::size_t windowBytes = 32 * 1024;
constexpr std::size_t flushMarginBytes = 64; // the empty stored block that ends a flushed block, and room to spare
constexpr unsigned maxDeflateThreads = 8;
constexpr std::size_t deflateStepBytes = 32 * 1024; // under a millisecond of deflate between cancellation tests

// One raw-deflate zlib stream per thread, reset before each block; ready records whether
// initialisation worked, so a failed init fails every block instead of using an unset stream.
class BlockDeflater
{
public:
    explicit BlockDeflater (int level)
    {
        ready = deflateInit2 (&stream, level, Z_DEFLATED, rawDeflateWindowBits, deflateMemoryLevel,
                              Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockDeflater()
    {
        if (ready)
            deflateEnd (&stream);
    }
    BlockDeflater (const BlockDeflater&) = delete;
    BlockDeflater& operator= (const BlockDeflater&) = delete;

    // The block [start, start + size) of `data`, primed with up to 32 KiB before
    // it. The input goes in in steps, with the cancellation test between them;
    // deflate writes the same bytes however its input arrives.
    enum class Outcome
    {
        done,
        failed,
        cancelled
    };
    Outcome deflateBlock (const std::uint8_t* data, std::size_t start, std::size_t size, bool finish,
                          const std::function<bool()>& isCancelled, std::vector<std::uint8_t>& out)
    {
        if (! ready || deflateReset (&stream) != Z_OK)
            return Outcome::failed;
        // The preceding bytes as dictionary let matches reach back across the block edge, so the
        // joined blocks decode as one stream: start 0 primes nothing, start 1 MiB primes 32 KiB.
        const auto primed = std::min (start, windowBytes);
        if (primed > 0 && deflateSetDictionary (&stream, data + start - primed, static_cast<uInt> (primed)) != Z_OK)
            return Outcome::failed;
        // deflateBound covers the block and flushMarginBytes the flush's closing block; the inner
        // loop doubles the buffer if it still fills.
        out.resize (deflateBound (&stream, static_cast<uLong> (size)) + flushMarginBytes);
        std::size_t written = 0;
        for (std::size_t fed = 0;;)
        {
            if (isCancelled && isCancelled())
                return Outcome::cancelled;
            const auto step = std::min (deflateStepBytes, size - fed);
            const bool lastStep = fed + step == size;
            stream.next_in = const_cast<Bytef*> (data + start + fed);
            stream.avail_in = static_cast<uInt> (step);
            fed += step;
            // The last step sync-flushes so the block ends byte-aligned and the next block can
            // follow it directly; only a finishing block uses Z_FINISH.
            const auto flush = lastStep ? (finish ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH;
            for (;;)
            {
                stream.next_out = out.data() + written;
                stream.avail_out = static_cast<uInt> (out.size() - written);
                const auto status = deflate (&stream, flush);
                written = out.size() - stream.avail_out;
                if (status == Z_STREAM_ERROR)
                    return Outcome::failed;
                // A finish is done only at stream end; otherwise the step is done once all input
                // is taken and output room remains, showing nothing is held back.
                if (flush == Z_FINISH ? status == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0))
                    break;
                out.resize (out.size() * 2);
            }
            if (lastStep)
                break;
        }
        out.resize (written);
        return Outcome::done;
    }

private:
    z_stream stream {};
    bool ready = false;
};

// Shared by every thread of one deflatePiece call; outputs and crcs are sized first, and each slot
// is written only by the thread that claimed its index, so no lock is needed.
struct BlockRun
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t blocks;
    int level;
    bool last;
    const std::function<bool()>& isCancelled;
    std::vector<std::vector<std::uint8_t>> outputs;
    std::vector<std::uint32_t> crcs;
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> failed { false };
    std::atomic<bool> cancelled { false };
    std::atomic<bool> threw { false }; // set by a thread whose work threw (out of memory); all read it to stop

    void work()
    {
        try
        {
            deflateBlocks();
        }
        catch (...)
        {
            threw.store (true);
            throw;
        }
    }

    void deflateBlocks()
    {
        BlockDeflater deflater (level);
        for (;;)
        {
            // fetch_add gives each index to exactly one thread; an index past blocks, or any stop
            // flag, ends the thread.
            const auto index = next.fetch_add (1);
            if (index >= blocks || failed.load() || cancelled.load() || threw.load())
                return;
            const auto start = index * deflateBlockBytes;
            const auto length = std::min (deflateBlockBytes, size - start);
            // Only the final block of a last piece finishes the stream.
            const bool finish = last && index + 1 == blocks;
            const auto outcome = deflater.deflateBlock (data, start, length, finish, isCancelled, outputs[index]);
            if (outcome != BlockDeflater::Outcome::done)
            {
                (outcome == BlockDeflater::Outcome::cancelled ? cancelled : failed).store (true);
                return;
            }
            // The CRC of the uncompressed block, combined later in index order since threads
            // finish out of order.
            crcs[index] = static_cast<std::uint32_t> (crc32 (0, data + start, static_cast<uInt> (length)));
        }
    }
};
} // namespace

bool deflatePiece (const void* data, std::size_t size, int level, bool last, const std::function<bool()>& isCancelled,
                   DeflatedPiece& piece, unsigned maxThreads, const StartThread& startThread)
{
    // An empty last piece still ends the stream, with one empty final block.
    const auto blocks = std::max<std::size_t> ((size + deflateBlockBytes - 1) / deflateBlockBytes, last ? 1 : 0);
    BlockRun run { static_cast<const std::uint8_t*> (data), size, blocks, level, last, isCancelled, {}, {} };
    run.outputs.resize (blocks);
    run.crcs.resize (blocks);

    // A maxThreads of 0 means the hardware thread count, at most 8.
    const auto threads = maxThreads == 0 ? std::min (hardwareThreads(), maxDeflateThreads) : maxThreads;
    // Fewer helpers than asked for leave more blocks to this thread; a failure
    // on any thread fails the call once every helper has ended.
    const auto deflateSome = [&run] { run.work(); };
    // No more threads run than there are blocks.
    runOnThreads (std::min<std::size_t> (blocks, threads), deflateSome, startThread);
    // Cancellation is tested before failure, so a cancelled run throws even when another thread
    // failed.
    if (run.cancelled.load())
        throw std::runtime_error (cancelledMessage);
    if (run.failed.load())
        return false;

    DeflatedPiece made;
    std::size_t total = 0;
    for (const auto& output : run.outputs)
        total += output.size();
    made.bytes.reserve (total);
    for (std::size_t i = 0; i < blocks; ++i)
    {
        made.bytes.insert (made.bytes.end(), run.outputs[i].begin(), run.outputs[i].end());
        // crc32_combine needs each block's own length; the last block may be shorter than
        // deflateBlockBytes.
        const auto length = std::min (deflateBlockBytes, size - i * deflateBlockBytes);
        made.crc = static_cast<std::uint32_t> (crc32_combine (made.crc, run.crcs[i], static_cast<z_off_t> (length)));
    }
    made.length = size;
    // piece is replaced only when every block succeeded.
    piece = std::move (made);
    return true;
}

void joinGzipMember (const std::vector<const DeflatedPiece*>& pieces, juce::MemoryBlock& output)
{
    // ID1 ID2, deflate, no flags, no time, no extra flags, operating system unknown.
    constexpr std::uint8_t header[] = { 0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff };
    std::size_t total = sizeof (header) + gzipTrailerBytes;
    for (const auto* piece : pieces)
        total += piece->bytes.size();

    juce::MemoryBlock joined (total, false);
    auto* out = static_cast<std::uint8_t*> (joined.getData());
    std::memcpy (out, header, sizeof (header));
    out += sizeof (header);
    uLong crc = 0;
    std::uint64_t length = 0;
    for (const auto* piece : pieces)
    {
        // An empty piece's data pointer may be null, so only non-empty pieces are copied.
        if (! piece->bytes.empty())
            std::memcpy (out, piece->bytes.data(), piece->bytes.size());
        out += piece->bytes.size();
        // CRC and length come from the pieces in order; the cast below keeps the length modulo
        // 2^32, as the trailer stores it.
        crc = crc32_combine (crc, piece->crc, static_cast<z_off_t> (piece->length));
        length += piece->length;
    }
    const auto put32 = [&out] (std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            *out++ = static_cast<std::uint8_t> (value >> shift);
    };
    put32 (static_cast<std::uint32_t> (crc));
    put32 (static_cast<std::uint32_t> (length));
    output.swapWith (joined);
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
    // With a trailer, its declared length plus one seeds the capacity, never above cap: a declared
    // 1,000,000 under a 10 MB limit allocates 1,000,001 bytes first.
    if (size >= gzipTrailerBytes)
        capacity = std::min (cap, std::max (capacity, static_cast<std::size_t> (declaredLength (data, size)) + 1));
    // paddingBytes past the capacity are always allocated and zeroed on success, leaving zeroed
    // slack after the data.
    auto buffer = std::unique_ptr<char[]> (new char[capacity + paddingBytes]);

    std::size_t written = 0;
    InputPieces input { static_cast<const Bytef*> (data), size };
    auto result = GunzipResult::corrupt;

    for (;;)
    {
        input.feed (stream);
        // Filling cap already passes maximumBytes and ends the loop, so growth never has to go
        // past cap.
        if (written == capacity)
        {
            const auto grown = std::min (cap, capacity * 2);
            auto larger = std::unique_ptr<char[]> (new char[grown + paddingBytes]);
            std::memcpy (larger.get(), buffer.get(), written);
            buffer = std::move (larger);
            capacity = grown;
        }

        // Output room is also offered in pieces zlib's 32-bit counters can hold.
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

    // The stream is ended on every path after a successful init; the buffer reaches output only on
    // ok.
    inflateEnd (&stream);
    if (result != GunzipResult::ok)
        return result;
    std::memset (buffer.get() + written, 0, paddingBytes);
    output.data = std::move (buffer);
    output.size = written;
    return GunzipResult::ok;
}

} // namespace quorelle
