#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

// Whether FFmpeg may be given the file: the metadata items it would read into
// its dictionaries while it opens it (the ID3v2 tags at the start of the file,
// then those of an ASF header, or those between raw AAC frames and an APE tag
// at the end), counted by our own walk over the bytes, are no more than real
// files carry (see MetadataItemCount.h). The stream's position is left where
// it was; a memory stream's bytes are looked at without reading them.
bool ffmpegMetadataWithinLimit (juce::InputStream& stream);

} // namespace quorelle
