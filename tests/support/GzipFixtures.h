#pragma once

// gzip streams for tests and fuzz seeds that would take a lot of memory to build
// from whole input: a text followed by many blanks, deflated piece by piece.

#include <zlib.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>

namespace quorelle::test
{

// One gzip member holding `text` and then `blanks` spaces; `level` 0 stores the
// data, so each further blank adds exactly one byte.
inline juce::MemoryBlock gzipWithBlanks (const std::string& text, std::size_t blanks, int level = 9)
{
    z_stream stream {};
    deflateInit2 (&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    juce::MemoryOutputStream out;
    const std::string spaces (1 << 20, ' ');
    char buffer[1 << 16];

    const auto feed = [&] (const char* data, std::size_t size, int flush)
    {
        stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data));
        stream.avail_in = static_cast<uInt> (size);
        do
        {
            stream.next_out = reinterpret_cast<Bytef*> (buffer);
            stream.avail_out = sizeof (buffer);
            deflate (&stream, flush);
            out.write (buffer, sizeof (buffer) - stream.avail_out);
        } while (stream.avail_out == 0);
    };

    feed (text.data(), text.size(), Z_NO_FLUSH);
    while (blanks > 0)
    {
        const auto piece = std::min (blanks, spaces.size());
        feed (spaces.data(), piece, Z_NO_FLUSH);
        blanks -= piece;
    }
    feed (nullptr, 0, Z_FINISH);
    deflateEnd (&stream);
    return out.getMemoryBlock();
}

} // namespace quorelle::test
