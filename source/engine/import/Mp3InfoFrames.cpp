#include "engine/import/Mp3InfoFrames.h"

#include "engine/import/ChunkBytes.h"

namespace quorelle
{
namespace
{
// Where JUCE's reader starts: after an ID3v2 tag whose size bytes are valid
// (seven bits each), else at the file's start.
std::int64_t firstFrameAt (const ByteView& view)
{
    constexpr std::int64_t id3HeaderBytes = 10;
    if (! view.has (0, id3HeaderBytes) || view.bigEndian (0, 3) != 0x494433 || view.bigEndian (4, 1) == 0xff ||
        (view.bigEndian (6, 4) & 0x80808080u) != 0)
        return 0;
    std::uint64_t tagBytes = 0;
    for (int i = 6; i < 10; ++i)
        tagBytes = (tagBytes << 7) | view.bigEndian (i, 1);
    return id3HeaderBytes + static_cast<std::int64_t> (tagBytes);
}

// The four header bytes of the frame where JUCE's reader starts, when they
// say Layer III.
std::optional<std::uint64_t> firstLayer3Header (const ByteView& view)
{
    const auto frame = firstFrameAt (view);
    if (! view.has (frame, 4))
        return std::nullopt;
    const auto header = view.bigEndian (frame, 4);
    if (((header >> 17) & 3) != 1)
        return std::nullopt;
    return header;
}
} // namespace

std::optional<std::uint32_t> mp3InfoFrameCount (const void* bytes, std::size_t size)
{
    const ByteView view (bytes, size);
    const auto header = firstLayer3Header (view);
    if (! header)
        return std::nullopt;
    // The side information that the tag follows is as long as the MPEG
    // version and channel mode make it.
    const auto frame = firstFrameAt (view);
    const auto mpeg1 = ((*header >> 19) & 1) != 0;
    const auto mono = ((*header >> 6) & 3) == 3;
    const auto tag = frame + (mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21));
    if (! view.tagAt (tag, "Xing") && ! view.tagAt (tag, "Info"))
        return std::nullopt;
    constexpr std::uint64_t hasFrameCount = 1;
    if (! view.has (tag + 4, 8) || (view.bigEndian (tag + 4, 4) & hasFrameCount) == 0)
        return std::nullopt;
    return static_cast<std::uint32_t> (view.bigEndian (tag + 8, 4));
}

std::int64_t mp3FramesPerMpegFrame (const void* bytes, std::size_t size)
{
    const auto header = firstLayer3Header (ByteView (bytes, size));
    // As JUCE's decoder takes the version bits: MPEG-1 only with both set.
    const auto mpeg1 = header && ((*header >> 19) & 3) == 3;
    return header && ! mpeg1 ? juceFramesPerMp3Frame / 2 : juceFramesPerMp3Frame;
}

} // namespace quorelle
