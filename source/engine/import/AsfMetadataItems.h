#pragma once

#include "engine/import/ChunkBytes.h"
#include "engine/import/MetadataItemCount.h"

#include <cstdint>

namespace quorelle
{

// Whether an ASF header object (WMA, WMV) starts at `position`.
bool asfHeaderStartsAt (const ByteView& view, std::int64_t position);

// The metadata items FFmpeg's ASF reader takes into the file's dictionary from
// the header that starts at `position`: the descriptors of every Extended
// Content Description, the records of every Metadata and Metadata Library
// object (within the Header Extension too), the fields of every Content
// Description, and the items of the ID3v2 tags that descriptors or records
// named "ID3" hold. The header's objects are walked as that reader walks
// them, up to the Data object; the counts are those the objects claim, which
// is what the reader loops over. Adds them to `count`; stops once it is past
// its limits. Time linear in the bytes and the items counted.
void countAsfMetadataItems (const ByteView& view, std::int64_t position, MetadataItemCount& count);

} // namespace quorelle
