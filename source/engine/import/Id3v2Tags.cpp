#include "engine/import/Id3v2Tags.h"

#include <algorithm>
#include <vector>

namespace quorelle
{
namespace
{
constexpr std::int64_t tagHeaderBytes = 10;
constexpr std::int64_t tagFooterBytes = 10;
constexpr int unsynchronisedTag = 0x80;
constexpr int extendedHeader = 0x40;
constexpr int compressedVersion2Tag = 0x40;
constexpr int footerPresent = 0x10;
// Frame flags as FFmpeg reads them, in ID3v2.4's places for 2.3 as well.
constexpr std::uint64_t frameHasDataLength = 0x0001;
constexpr std::uint64_t frameUnsynchronised = 0x0002;
constexpr std::uint64_t frameEncrypted = 0x0004;
constexpr std::uint64_t frameCompressed = 0x0008;
// FFmpeg inflates a compressed frame only when it claims no more than this
// many times its size.
constexpr std::uint64_t maxInflationRatio = 32768;
constexpr std::int64_t chapterTimesBytes = 16;
constexpr std::int64_t chapterFrameHeaderBytes = 10;

std::int64_t fromSynchsafe (std::uint64_t value)
{
    return static_cast<std::int64_t> (((value & 0x7f000000) >> 3) | ((value & 0x7f0000) >> 2) |
                                      ((value & 0x7f00) >> 1) | (value & 0x7f));
}

// FFmpeg's look at where the next frame would start, to tell a 2.4 frame size
// written without synchsafe bytes: four zeros, or four capitals and digits.
bool frameIdOrPaddingAt (const ByteView& view, std::int64_t position)
{
    if (! view.has (position, 4))
        return false;
    bool zeros = true, id = true;
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = static_cast<char> (view.bigEndian (position + i, 1));
        zeros &= byte == 0;
        id &= (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    }
    return zeros || id;
}

// The bytes of a frame's body, without the zero bytes that unsynchronisation
// put after every 0xff.
std::vector<std::uint8_t> bodyOf (const ByteView& view, std::int64_t start, std::int64_t length, bool unsynchronised)
{
    std::vector<std::uint8_t> body;
    const auto end = std::min<std::int64_t> (start + length, static_cast<std::int64_t> (view.length()));
    for (auto i = start; i < end; ++i)
    {
        const auto byte = static_cast<std::uint8_t> (view.bigEndian (i, 1));
        body.push_back (byte);
        if (unsynchronised && byte == 0xff && i + 1 < end && view.bigEndian (i + 1, 1) == 0)
            ++i;
    }
    return body;
}

// The text frames inside a chapter frame's body, as FFmpeg reads them into the
// chapter's own dictionary: after the element id, its end, the times and
// offsets, frames of ten-byte headers whose sizes are plain 32-bit numbers.
void countChapterFrames (const std::vector<std::uint8_t>& body, MetadataItemCount& count)
{
    const ByteView view (body.data(), body.size());
    auto left = static_cast<std::int64_t> (body.size());
    std::int64_t position = 0;
    while (left > 0 && view.bigEndian (position, 1) != 0) // the element id and its end
        ++position, --left;
    if (left > 0)
        ++position, --left;
    if (left < chapterTimesBytes)
        return;
    position += chapterTimesBytes;
    left -= chapterTimesBytes;
    while (left > chapterFrameHeaderBytes)
    {
        const auto isText = view.bigEndian (position, 1) == 'T';
        const auto size = static_cast<std::int32_t> (static_cast<std::uint32_t> (view.bigEndian (position + 4, 4)));
        position += chapterFrameHeaderBytes;
        left -= chapterFrameHeaderBytes;
        if (size < 0 || size > left || (isText && ! count.addItems (1)))
            return;
        position += size;
        left -= size;
    }
}

struct TagHeader
{
    int version;
    int flags;
    std::int64_t length; // of what follows the header, as claimed
};

// The frames of one tag, walked as FFmpeg's parser walks them.
void countFrames (const ByteView& view, std::int64_t position, const TagHeader& tag, MetadataItemCount& count)
{
    if (tag.version < 2 || tag.version > 4 || (tag.version == 2 && (tag.flags & compressedVersion2Tag) != 0))
        return; // FFmpeg skips the whole tag
    const auto isV34 = tag.version > 2;
    const std::int64_t frameHeaderBytes = isV34 ? 10 : 6;
    const auto unsynchronised = (tag.flags & unsynchronisedTag) != 0;
    auto left = tag.length;
    if (isV34 && (tag.flags & extendedHeader) != 0)
    {
        if (! view.has (position, 4))
            return;
        auto extendedBytes = fromSynchsafe (view.bigEndian (position, 4));
        if (tag.version == 4)
            extendedBytes -= 4; // 2.4 counts the size field itself
        left -= extendedBytes + 4;
        if (extendedBytes < 0 || left < 0)
            return;
        position += 4 + extendedBytes;
    }

    while (left >= frameHeaderBytes && view.has (position, frameHeaderBytes))
    {
        const auto firstIdByte = view.bigEndian (position, 1);
        std::int64_t size = 0;
        std::uint64_t frameFlags = 0;
        if (isV34)
        {
            // Unsigned, as FFmpeg keeps it: a size with its top bit set is a
            // large plain number, read as synchsafe below when it overruns.
            const auto raw = view.bigEndian (position + 4, 4);
            size = static_cast<std::int64_t> (raw);
            // Some encoders write 2.4 sizes as plain numbers; FFmpeg takes the
            // reading after which another frame follows.
            if (tag.version == 4 && size > 0x7f)
            {
                if (size < left)
                {
                    const auto afterFlags = position + frameHeaderBytes;
                    if (frameIdOrPaddingAt (view, afterFlags + fromSynchsafe (raw)))
                        size = fromSynchsafe (raw);
                    else if (! frameIdOrPaddingAt (view, afterFlags + size))
                        return;
                }
                else
                {
                    size = fromSynchsafe (raw);
                }
            }
            frameFlags = view.bigEndian (position + 8, 2);
        }
        else
        {
            size = static_cast<std::int64_t> (view.bigEndian (position + 3, 3));
        }
        if (size > left - frameHeaderBytes)
            return;
        left -= frameHeaderBytes + size;
        const auto body = position + frameHeaderBytes;
        position = body + size;
        if (size == 0)
            continue;
        auto contentStart = body;
        auto contentBytes = size;
        auto claimedBytes = static_cast<std::uint64_t> (size);
        if ((frameFlags & frameHasDataLength) != 0)
        {
            if (size < 4 || ! view.has (body, 4))
                return;
            claimedBytes = view.bigEndian (body, 4);
            contentStart += 4;
            contentBytes -= 4;
        }
        if ((frameFlags & frameEncrypted) != 0)
            continue; // skipped unread
        if (firstIdByte == 0)
            return; // padding
        if (! count.addItems (1))
            return;
        if (! isV34)
            continue;
        const auto isChapter = view.tagAt (body - frameHeaderBytes, "CHAP");
        if ((frameFlags & frameCompressed) != 0)
        {
            // FFmpeg inflates the frame into memory of the size it claims.
            // Not inflated here: each frame inside a chapter takes a header.
            if (contentBytes > 0 && claimedBytes / maxInflationRatio <= static_cast<std::uint64_t> (contentBytes) &&
                (! count.addTagBytes (claimedBytes) ||
                 (isChapter && ! count.addItems (claimedBytes / chapterFrameHeaderBytes))))
                return;
            continue;
        }
        if (! isChapter)
            continue;
        const auto frameUnsync = unsynchronised || (frameFlags & frameUnsynchronised) != 0;
        countChapterFrames (bodyOf (view, contentStart, contentBytes, frameUnsync), count);
        if (! count.withinLimits())
            return;
    }
}

TagHeader headerAt (const ByteView& view, std::int64_t position)
{
    return { static_cast<int> (view.bigEndian (position + 3, 1)), static_cast<int> (view.bigEndian (position + 5, 1)),
             fromSynchsafe (view.bigEndian (position + 6, 4)) };
}
} // namespace

bool id3v2TagStartsAt (const ByteView& view, std::int64_t position)
{
    if (! view.has (position, tagHeaderBytes) || view.bigEndian (position, 3) != 0x494433) // "ID3"
        return false;
    if (view.bigEndian (position + 3, 1) == 0xff || view.bigEndian (position + 4, 1) == 0xff)
        return false;
    for (int i = 6; i < 10; ++i)
        if ((view.bigEndian (position + i, 1) & 0x80) != 0)
            return false;
    return true;
}

std::int64_t countId3v2Tag (const ByteView& view, std::int64_t position, MetadataItemCount& count)
{
    if (! id3v2TagStartsAt (view, position))
        return position;
    const auto tag = headerAt (view, position);
    const auto body = position + tagHeaderBytes;
    const auto present = std::min<std::int64_t> (tag.length, static_cast<std::int64_t> (view.length()) - body);
    if (count.addTagBytes (static_cast<std::uint64_t> (tagHeaderBytes + present)))
        countFrames (view, body, tag, count);
    return body + tag.length + ((tag.flags & footerPresent) != 0 ? tagFooterBytes : 0);
}

std::int64_t countId3v2Tags (const ByteView& view, std::int64_t position, MetadataItemCount& count,
                             std::int64_t searchBytes)
{
    if (searchBytes > 0 && searchBytes < tagHeaderBytes)
        return position;
    const auto start = position;
    while (count.withinLimits() && ! (searchBytes > 0 && position - start >= searchBytes - tagHeaderBytes) &&
           id3v2TagStartsAt (view, position))
    {
        const auto tag = headerAt (view, position);
        countId3v2Tag (view, position, count);
        // After a tag, FFmpeg looks for the next one past a 2.4 footer only.
        position +=
            tagHeaderBytes + tag.length + (tag.version == 4 && (tag.flags & footerPresent) != 0 ? tagFooterBytes : 0);
    }
    return position;
}

} // namespace quorelle
