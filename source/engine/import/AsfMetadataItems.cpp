#include "engine/import/AsfMetadataItems.h"

#include "engine/import/Id3v2Tags.h"

#include <array>
#include <cstring>

namespace quorelle
{
namespace
{
using Guid = std::array<std::uint8_t, 16>;

// As the file stores them: the first three fields little-endian.
constexpr Guid headerObject { 0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                              0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };
constexpr Guid dataObject { 0x36, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                            0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };
constexpr Guid contentDescription { 0x33, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                    0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };
constexpr Guid extendedContentDescription { 0x40, 0xa4, 0xd0, 0xd2, 0x07, 0xe3, 0xd2, 0x11,
                                            0x97, 0xf0, 0x00, 0xa0, 0xc9, 0x5e, 0xa8, 0x50 };
constexpr Guid metadataObject { 0xea, 0xcb, 0xf8, 0xc5, 0xaf, 0x5b, 0x77, 0x48,
                                0x84, 0x67, 0xaa, 0x8c, 0x44, 0xfa, 0x4c, 0xca };
constexpr Guid metadataLibrary { 0x94, 0x1c, 0x23, 0x44, 0x98, 0x94, 0xd1, 0x49,
                                 0xa1, 0x41, 0x1d, 0x13, 0x4e, 0x45, 0x70, 0x54 };
constexpr Guid headerExtension { 0xb5, 0x03, 0xbf, 0x5f, 0x2e, 0xa9, 0xcf, 0x11,
                                 0x8e, 0xe3, 0x00, 0xc0, 0x0c, 0x20, 0x53, 0x65 };
constexpr Guid extendedStreamProperties { 0xcb, 0xa5, 0xe6, 0x14, 0x72, 0xc6, 0x32, 0x43,
                                          0x83, 0x99, 0xa9, 0x69, 0x52, 0x06, 0x5b, 0x5a };

constexpr std::int64_t guidBytes = 16;
constexpr std::int64_t objectHeaderBytes = 24; // GUID and 64-bit size
constexpr std::int64_t headerObjectBytes = 30; // and the object count and two reserved bytes
// The Header Extension's own fields; the reader goes on with the objects inside.
constexpr std::int64_t headerExtensionBytes = objectHeaderBytes + guidBytes + 6;
constexpr std::int64_t extendedStreamFixedBytes = 64;
// Title, author, copyright and comment.
constexpr std::uint64_t contentDescriptionItems = 4;
constexpr std::uint64_t byteArrayType = 1;
constexpr std::uint64_t unicodeType = 0;
constexpr std::uint64_t boolType = 2;
constexpr std::uint64_t dwordType = 3;
constexpr std::uint64_t qwordType = 4;
constexpr std::uint64_t wordType = 5;
// A descriptor's bool is four bytes, a metadata record's two.
constexpr std::int64_t descriptorBoolBytes = 4;
constexpr std::int64_t recordBoolBytes = 2;
constexpr std::uint64_t maxMetadataValueBytes = 0xffff;

bool guidAt (const ByteView& view, std::int64_t position, const Guid& guid)
{
    if (! view.has (position, guidBytes))
        return false;
    for (std::size_t i = 0; i < guid.size(); ++i)
        if (view.bigEndian (position + static_cast<std::int64_t> (i), 1) != guid[i])
            return false;
    return true;
}

// Whether the reader reads the name as `text`: UTF-16, up to its first zero
// character.
bool named (const ByteView& view, std::int64_t name, std::uint64_t nameBytes, const char* text)
{
    const auto textBytes = static_cast<std::uint64_t> (2 * std::strlen (text));
    if (nameBytes < textBytes || ! view.has (name, static_cast<std::int64_t> (textBytes)))
        return false;
    for (std::uint64_t i = 0; i < textBytes / 2; ++i)
        if (view.littleEndian (name + static_cast<std::int64_t> (2 * i), 2) != static_cast<std::uint8_t> (text[i]))
            return false;
    const auto end = name + static_cast<std::int64_t> (textBytes);
    return nameBytes < textBytes + 2 || (view.has (end, 2) && view.littleEndian (end, 2) == 0);
}

void countId3Value (const ByteView& view, std::int64_t name, std::uint64_t nameBytes, std::uint64_t type,
                    std::int64_t value, std::uint64_t valueBytes, MetadataItemCount& count)
{
    if (type == byteArrayType && named (view, name, nameBytes, "ID3"))
        countId3v2Tags (view, value, count, static_cast<std::int64_t> (valueBytes));
}

// The reader takes an aspect ratio as a number of the value's type, whatever
// length the value claims, and goes on right after it.
bool namedAspectRatio (const ByteView& view, std::int64_t name, std::uint64_t nameBytes)
{
    return named (view, name, nameBytes, "AspectRatioX") || named (view, name, nameBytes, "AspectRatioY");
}

std::int64_t aspectRatioBytes (std::uint64_t type, std::int64_t boolBytes)
{
    switch (type)
    {
    case boolType:
        return boolBytes;
    case dwordType:
        return 4;
    case qwordType:
        return 8;
    case wordType:
        return 2;
    default:
        return 0;
    }
}

// The descriptors the reader loops over, read as it reads them: on from the
// object's body, past its end if its count claims more than it holds.
void countDescriptors (const ByteView& view, std::int64_t position, MetadataItemCount& count)
{
    if (! view.has (position, 2))
        return;
    const auto descriptors = view.littleEndian (position, 2);
    if (! count.addItems (descriptors))
        return;
    position += 2;
    for (std::uint64_t i = 0; i < descriptors && count.withinLimits() && view.has (position, 2); ++i)
    {
        auto nameBytes = view.littleEndian (position, 2);
        nameBytes += nameBytes & 1; // some writers left out the last byte
        const auto name = position + 2;
        const auto fields = name + static_cast<std::int64_t> (nameBytes);
        if (! view.has (fields, 4))
            return;
        const auto type = view.littleEndian (fields, 2);
        auto valueBytes = view.littleEndian (fields + 2, 2);
        if (type == unicodeType)
            valueBytes += valueBytes & 1;
        const auto value = fields + 4;
        if (namedAspectRatio (view, name, nameBytes))
        {
            position = value + aspectRatioBytes (type, descriptorBoolBytes);
            continue;
        }
        countId3Value (view, name, nameBytes, type, value, valueBytes, count);
        position = value + static_cast<std::int64_t> (valueBytes);
    }
}

// The records of a Metadata or Metadata Library object.
void countRecords (const ByteView& view, std::int64_t position, MetadataItemCount& count)
{
    if (! view.has (position, 2))
        return;
    const auto records = view.littleEndian (position, 2);
    if (! count.addItems (records))
        return;
    position += 2;
    for (std::uint64_t i = 0; i < records && count.withinLimits() && view.has (position, 12); ++i)
    {
        const auto nameBytes = view.littleEndian (position + 4, 2);
        const auto type = view.littleEndian (position + 6, 2);
        const auto valueBytes = view.littleEndian (position + 8, 4);
        if (valueBytes > maxMetadataValueBytes)
            return; // the reader refuses the file
        const auto name = position + 12;
        const auto value = name + static_cast<std::int64_t> (nameBytes);
        if (namedAspectRatio (view, name, nameBytes))
        {
            position = value + aspectRatioBytes (type, recordBoolBytes);
            continue;
        }
        countId3Value (view, name, nameBytes, type, value, valueBytes, count);
        position = value + static_cast<std::int64_t> (valueBytes);
    }
}

// Where the reader goes on after an Extended Stream Properties object: past
// the fields it reads, where a Stream Properties object may follow inside it.
// A payload extension claiming a negative length ends the reading of the
// object right after that extension's fields.
std::int64_t afterExtendedStreamProperties (const ByteView& view, std::int64_t body)
{
    if (! view.has (body, extendedStreamFixedBytes))
        return -1;
    const auto names = view.littleEndian (body + 60, 2);
    const auto systems = view.littleEndian (body + 62, 2);
    auto position = body + extendedStreamFixedBytes;
    for (std::uint64_t i = 0; i < names; ++i)
    {
        if (! view.has (position, 4))
            return -1;
        position += 4 + static_cast<std::int64_t> (view.littleEndian (position + 2, 2));
    }
    for (std::uint64_t i = 0; i < systems; ++i)
    {
        if (! view.has (position, guidBytes + 6))
            return -1;
        const auto dataBytes =
            static_cast<std::int32_t> (static_cast<std::uint32_t> (view.littleEndian (position + 18, 4)));
        if (dataBytes < 0)
            return position + guidBytes + 6;
        position += guidBytes + 6 + dataBytes;
    }
    return position;
}
} // namespace

bool asfHeaderStartsAt (const ByteView& view, std::int64_t position)
{
    return guidAt (view, position, headerObject);
}

void countAsfMetadataItems (const ByteView& view, std::int64_t position, MetadataItemCount& count)
{
    position += headerObjectBytes;
    while (count.withinLimits() && view.has (position, objectHeaderBytes) && ! guidAt (view, position, dataObject))
    {
        const auto size = view.littleEndian (position + guidBytes, 8);
        if (size < static_cast<std::uint64_t> (objectHeaderBytes))
            return; // the reader refuses the file
        const auto body = position + objectHeaderBytes;
        if (guidAt (view, position, headerExtension))
        {
            position += headerExtensionBytes;
            continue;
        }
        if (guidAt (view, position, extendedStreamProperties))
        {
            position = afterExtendedStreamProperties (view, body);
            if (position < 0)
                return;
            continue;
        }
        if (guidAt (view, position, contentDescription))
            count.addItems (contentDescriptionItems);
        else if (guidAt (view, position, extendedContentDescription))
            countDescriptors (view, body, count);
        else if (guidAt (view, position, metadataObject) || guidAt (view, position, metadataLibrary))
            countRecords (view, body, count);
        // Sizes come from the file: one past its end finishes the walk.
        if (size > view.length() - static_cast<std::uint64_t> (position))
            return;
        position += static_cast<std::int64_t> (size);
    }
}

} // namespace quorelle
