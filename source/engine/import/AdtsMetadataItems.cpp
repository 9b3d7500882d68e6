#include "engine/import/AdtsMetadataItems.h"

#include "engine/import/Id3v2Tags.h"

namespace quorelle
{
namespace
{
constexpr std::int64_t adtsHeaderBytes = 7;
constexpr std::int64_t id3v2HeaderBytes = 10;
// FFmpeg looks for the next frame past something that is neither a frame nor
// a tag only within its probe size (its default).
constexpr std::int64_t resyncLimitBytes = 5'000'000;
constexpr std::int64_t apeFooterBytes = 32;
constexpr std::uint64_t maxApeVersion = 2000;
// FFmpeg reads no APE tag that claims more items than this.
constexpr std::uint64_t maxApeItemsRead = 65536;
constexpr std::uint64_t apeTagIsHeader = 1u << 29;

bool syncAt (const ByteView& view, std::int64_t position)
{
    return view.has (position, 2) && (view.bigEndian (position, 2) >> 4) == 0xfff;
}

// Where the next frame's sync word starts, from `position` on.
std::int64_t nextSync (const ByteView& view, std::int64_t position)
{
    while (position < resyncLimitBytes && view.has (position, 2) && ! syncAt (view, position))
        ++position;
    return syncAt (view, position) ? position : -1;
}

void countApeItems (const ByteView& view, MetadataItemCount& count)
{
    const auto footer = static_cast<std::int64_t> (view.length()) - apeFooterBytes;
    if (footer < 0 || view.bigEndian (footer, 4) != 0x41504554 || view.bigEndian (footer + 4, 4) != 0x41474558)
        return; // "APETAGEX"
    const auto items = view.littleEndian (footer + 16, 4);
    if (view.littleEndian (footer + 8, 4) <= maxApeVersion && items <= maxApeItemsRead &&
        (view.littleEndian (footer + 20, 4) & apeTagIsHeader) == 0)
        count.addItems (items);
}
} // namespace

void countAdtsMetadataItems (const ByteView& view, std::int64_t start, MetadataItemCount& count)
{
    countApeItems (view, count);
    auto position = nextSync (view, start);
    while (position >= 0 && count.withinLimits() && view.has (position, adtsHeaderBytes))
    {
        if (syncAt (view, position))
        {
            const auto frameBytes = static_cast<std::int64_t> ((view.bigEndian (position + 3, 4) >> 13) & 0x1fff);
            if (frameBytes < adtsHeaderBytes)
                return; // the reader fails there
            position += frameBytes;
        }
        else if (id3v2TagStartsAt (view, position))
        {
            position = countId3v2Tag (view, position, count);
        }
        else
        {
            position = nextSync (view, position + id3v2HeaderBytes);
        }
    }
}

} // namespace quorelle
