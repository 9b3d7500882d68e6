#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorelle
{

// gzip written by libdeflate and read by zlib directly. JUCE's GZIP input
// stream stops quietly on a truncated stream, a bad CRC or trailing bytes; a
// saved session must refuse all three instead of loading whatever was read.

// Compresses the whole buffer to one gzip member, deflate at `level` (1-12).
// libdeflate compresses a buffer at once, several times faster than zlib's
// deflate at the same level and about as small; any gzip reader inflates it.
// Returns false only when the library fails (a level out of range).
bool gzipCompress (const void* data, std::size_t size, int level, juce::MemoryBlock& output);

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
