#pragma once

#include "engine/import/ChunkBytes.h"
#include "engine/import/MetadataItemCount.h"

#include <cstdint>

namespace quorelle
{

// The ID3v2 tags that FFmpeg reads one after another from `position`, walked
// as its reader walks them: at the start of every file it opens, between raw
// AAC frames, and inside a Windows Media descriptor named "ID3". Adds their
// metadata items to `count`: every frame with a body (text, comment, picture,
// private, chapter...) and every frame inside a chapter. A further tag may
// start only within `searchBytes` of `position` when that is above 0.
// Returns the position after the last tag, `position` itself when no tag
// starts there. Stops once the count is past its limits. Time linear in the
// bytes walked; ends at the end of the bytes whatever the tags claim.
std::int64_t countId3v2Tags (const ByteView& view, std::int64_t position, MetadataItemCount& count,
                             std::int64_t searchBytes = 0);

// Whether an ID3v2 tag header that FFmpeg takes as one starts at `position`.
bool id3v2TagStartsAt (const ByteView& view, std::int64_t position);

// The one tag that starts at `position`: adds its items to `count` as above
// and returns where it ends, footer included, as FFmpeg's raw AAC reader takes
// it between two frames (`position` itself when no tag starts there).
std::int64_t countId3v2Tag (const ByteView& view, std::int64_t position, MetadataItemCount& count);

} // namespace quorelle
