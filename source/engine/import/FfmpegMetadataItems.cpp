#include "engine/import/FfmpegMetadataItems.h"

#include "engine/import/AdtsMetadataItems.h"
#include "engine/import/AsfMetadataItems.h"
#include "engine/import/Id3v2Tags.h"

namespace quorelle
{
namespace
{
bool withinLimit (const ByteView& view)
{
    MetadataItemCount count (view.length());
    // FFmpeg reads the tags at the start whatever the format, then the
    // format's own. Raw AAC needs no header of its own, so everything else is
    // walked as raw AAC (the walk finds nothing in an MP4's boxes).
    const auto afterTags = countId3v2Tags (view, 0, count);
    if (asfHeaderStartsAt (view, afterTags))
        countAsfMetadataItems (view, afterTags, count);
    else
        countAdtsMetadataItems (view, afterTags, count);
    return count.withinLimits();
}
} // namespace

bool ffmpegMetadataWithinLimit (juce::InputStream& stream)
{
    if (auto* memory = dynamic_cast<juce::MemoryInputStream*> (&stream))
        return withinLimit (ByteView (memory->getData(), memory->getDataSize()));

    const auto start = stream.getPosition();
    juce::MemoryBlock bytes;
    stream.setPosition (0);
    stream.readIntoMemoryBlock (bytes);
    stream.setPosition (start);
    return withinLimit (ByteView (bytes.getData(), bytes.getSize()));
}

} // namespace quorelle
