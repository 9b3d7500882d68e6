#include "plugin/ValueTreeBlockCheck.h"

#include <simdjson.h>

#include <cstdint>
#include <cstring>

namespace
{
// The value markers of JUCE's var stream form.
enum Marker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

// Mirrors exactly what juce::ValueTree::readFromStream consumes, refusing instead
// of guessing wherever the reader would go past the data or loop on a count.
class Walker
{
public:
    Walker (const std::uint8_t* start, std::size_t size) : at (start), end (start + size) {}

    bool tree (int depth)
    {
        if (! enter (depth))
            return false;
        bool emptyType = false;
        if (! string (emptyType) || emptyType)
            return false;
        std::int64_t properties = 0;
        if (! count (properties))
            return false;
        for (std::int64_t i = 0; i < properties; ++i)
        {
            bool emptyName = false;
            if (! string (emptyName) || emptyName || ! value (depth + 1))
                return false;
        }
        std::int64_t children = 0;
        if (! count (children))
            return false;
        for (std::int64_t i = 0; i < children; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }

private:
    bool enter (int depth)
    {
        return depth < maxValueTreeDepth && ++nodes <= maxValueTreeNodes;
    }

    std::size_t left() const { return static_cast<std::size_t> (end - at); }

    bool skip (std::size_t bytes)
    {
        if (bytes > left())
            return false;
        at += bytes;
        return true;
    }

    // A zero-terminated string, terminator inside the block. JUCE writes a name
    // back with as many bytes as its characters take in well-formed UTF-8, so a
    // name that is not well-formed would lose its terminator on the next save.
    bool string (bool& empty)
    {
        const auto* terminator = static_cast<const std::uint8_t*> (std::memchr (at, 0, left()));
        if (terminator == nullptr)
            return false;
        const auto length = static_cast<std::size_t> (terminator - at);
        if (! isUtf8 (at, length))
            return false;
        empty = length == 0;
        at = terminator + 1;
        return true;
    }

    static bool isUtf8 (const std::uint8_t* text, std::size_t length)
    {
        return simdjson::validate_utf8 (reinterpret_cast<const char*> (text), length);
    }

    // JUCE's compressed int: a size byte (bit 7 the sign, the rest 0..4 bytes),
    // then that many little-endian bytes.
    bool compressedInt (std::int64_t& result)
    {
        if (left() < 1)
            return false;
        const auto sizeByte = *at++;
        const int byteCount = sizeByte & 0x7f;
        if (byteCount > 4 || left() < static_cast<std::size_t> (byteCount))
            return false;
        std::uint32_t magnitude = 0;
        for (int i = 0; i < byteCount; ++i)
            magnitude |= static_cast<std::uint32_t> (at[i]) << (8 * i);
        at += byteCount;
        result = (sizeByte & 0x80) != 0 ? -static_cast<std::int64_t> (magnitude) : static_cast<std::int64_t> (magnitude);
        return true;
    }

    // A count of items that each take at least one byte.
    bool count (std::int64_t& result)
    {
        return compressedInt (result) && result >= 0 && static_cast<std::uint64_t> (result) <= left();
    }

    bool value (int depth)
    {
        if (! enter (depth))
            return false;
        std::int64_t byteCount = 0;
        if (! count (byteCount))
            return false;
        if (byteCount == 0)
            return true;
        const auto marker = *at++;
        const auto payload = static_cast<std::size_t> (byteCount - 1);
        switch (marker)
        {
            case intMarker: return payload == 4 && skip (4);
            case int64Marker:
            case doubleMarker: return payload == 8 && skip (8);
            case boolTrueMarker:
            case boolFalseMarker: return payload == 0;
            case arrayMarker:
            {
                // The reader ignores the declared size here and reads the items
                // one by one, so the walk does the same.
                std::int64_t items = 0;
                if (! count (items))
                    return false;
                for (std::int64_t i = 0; i < items; ++i)
                    if (! value (depth + 1))
                        return false;
                return true;
            }
            case stringMarker: return payload <= left() && isUtf8 (at, payload) && skip (payload);
            case binaryMarker:
            case undefinedMarker:
            default: return skip (payload);
        }
    }

    const std::uint8_t* at;
    const std::uint8_t* const end;
    int nodes = 0;
};
} // namespace

bool isBoundedValueTreeBlock (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    Walker walker (static_cast<const std::uint8_t*> (data), size);
    return walker.tree (0);
}
