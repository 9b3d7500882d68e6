#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorelle
{

// Bounds-checked reads from a file's bytes, for the chunk walks that look at a
// RIFF or AIFF file before JUCE's readers do.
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

    // RIFF numbers; the caller has checked `has (position, count)`.
    std::uint64_t littleEndian (std::int64_t position, int count) const
    {
        std::uint64_t value = 0;
        for (int i = count; --i >= 0;)
            value = (value << 8) | bytes[position + i];
        return value;
    }

    // AIFF numbers; the caller has checked `has (position, count)`.
    std::uint64_t bigEndian (std::int64_t position, int count) const
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | bytes[position + i];
        return value;
    }

    std::size_t length() const noexcept { return size; }

private:
    const std::uint8_t* bytes;
    std::size_t size;
};

} // namespace quorelle
