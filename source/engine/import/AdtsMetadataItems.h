#pragma once

#include "engine/import/ChunkBytes.h"
#include "engine/import/MetadataItemCount.h"

#include <cstdint>

namespace quorelle
{

// The metadata items FFmpeg's raw AAC (ADTS) reader takes into the file's
// dictionary besides the ID3v2 tags at its start: the ID3v2 tags it meets
// between frames, walking the frames from `start` as it does, and the items an
// APE tag at the end of the file claims. Adds them to `count`; stops once it
// is past its limits. Time linear in the bytes.
void countAdtsMetadataItems (const ByteView& view, std::int64_t start, MetadataItemCount& count);

} // namespace quorelle
