#include "engine/import/OggVorbisLength.h"

#include "engine/import/DataEndReader.h"

// Only the callbacks given here; the header's own would go unused.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <stdexcept>

namespace quorelle
{
namespace
{
// As JUCE's reader takes its bytes: whatever is left, a seek clamped into the
// bytes and always reported as done.
std::size_t readBytes (void* destination, std::size_t size, std::size_t count, void* source)
{
    const auto got = static_cast<juce::InputStream*> (source)->read (destination, static_cast<int> (size * count));
    return static_cast<std::size_t> (got) / size;
}

int seekBytes (void* source, ogg_int64_t offset, int whence)
{
    auto* input = static_cast<juce::InputStream*> (source);
    if (whence == SEEK_CUR)
        offset += input->getPosition();
    else if (whence == SEEK_END)
        offset += input->getTotalLength();
    input->setPosition (offset);
    return 0;
}

long tellBytes (void* source)
{
    return static_cast<long> (static_cast<juce::InputStream*> (source)->getPosition());
}

int closeNothing (void*)
{
    return 0;
}
} // namespace

std::optional<std::int64_t> oggVorbisClaimedFrames (const juce::MemoryBlock& bytes, const CancelTest& isCancelled)
{
    WatchedInputStream stream (bytes, isCancelled);
    OggVorbis_File file;
    const ov_callbacks callbacks { readBytes, seekBytes, closeNothing, tellBytes };
    const auto opened = ov_open_callbacks (&stream, &file, nullptr, 0, callbacks) == 0;
    std::optional<std::int64_t> frames;
    if (opened)
    {
        frames = ov_pcm_total (&file, -1);
        ov_clear (&file);
    }
    if (stream.wasCancelled())
        throw std::runtime_error (cancelledMessage);
    return frames;
}

} // namespace quorelle
