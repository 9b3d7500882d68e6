#pragma once

#include "engine/support/HelperThreads.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorelle
{

// gzip written by libdeflate or, in pieces joined into one member, by zlib, and
// read by zlib directly. JUCE's GZIP input stream stops quietly on a truncated
// stream, a bad CRC or trailing bytes; a saved session must refuse all three
// instead of loading whatever was read.

// Compresses the whole buffer to one gzip member, deflate at `level` (1-12).
// libdeflate compresses a buffer at once, several times faster than zlib's
// deflate at the same level and about as small; any gzip reader inflates it.
// Returns false only when the library fails (a level out of range).
bool gzipCompress (const void* data, std::size_t size, int level, juce::MemoryBlock& output);

// One piece of a gzip member's deflate stream made on its own: raw deflate
// blocks that start afresh (no match reaches back before the piece) and end on a
// byte boundary, with the CRC-32 and length of the bytes they hold. Pieces made
// apart, in any order or at any time, join into one standard gzip member
// (joinGzipMember), as parallel gzip tools join theirs; so a piece whose bytes
// did not change is kept instead of being compressed again.
struct DeflatedPiece
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t crc = 0;
    std::size_t length = 0; // of the uncompressed bytes
};

// Deflates `size` bytes with zlib at `level` (1-9) as one piece, in blocks of
// deflateBlockBytes compressed on several threads at once, each block primed
// with the 32 KiB before it so that matches still reach back across block
// edges; the bytes do not depend on the number of threads. `last` ends the
// deflate stream (the member's final piece). `isCancelled` is tested after
// every 32 KiB of input on every thread; once it holds, each thread stops and
// the call throws "Cancelled". At most `maxThreads` threads (0: one per core,
// up to 8), their helpers started through `startThread` (empty: std::thread);
// a helper that cannot start leaves its blocks to the others, and whatever a
// thread throws (out of memory) is thrown here once all have ended. False
// when zlib fails.
inline constexpr std::size_t deflateBlockBytes = 256 * 1024;
bool deflatePiece (const void* data, std::size_t size, int level, bool last, const std::function<bool()>& isCancelled,
                   DeflatedPiece& piece, unsigned maxThreads = 0, const StartThread& startThread = {});

// One gzip member from pieces in order (the last one made with `last`): the
// header, the pieces' bytes, then the CRC-32 of all the bytes (combined from the
// pieces' own) and their length modulo 2^32.
void joinGzipMember (const std::vector<const DeflatedPiece*>& pieces, juce::MemoryBlock& output);

enum class GunzipResult
{
    ok,
    corrupt,  // not gzip, damaged, truncated, bad CRC or length, or bytes after the member
    oversized // would inflate to more than the limit
};

// Inflated bytes followed by `paddingBytes` zero bytes (for parsers that read
// ahead), in a buffer that is not cleared first: pages nothing is written to are
// never touched.
struct InflatedBytes
{
    std::unique_ptr<char[]> data;
    std::size_t size = 0; // without the padding
};

// Inflates exactly one gzip member that must end exactly at the end of the input,
// into at most `maximumBytes` bytes. The member's own length field only sizes the
// first buffer (never beyond the limit); the output grows as needed, so a bomb
// costs at most the limit.
GunzipResult gunzipLimited (const void* data, std::size_t size, std::size_t maximumBytes, std::size_t paddingBytes,
                            InflatedBytes& output);

} // namespace quorelle
