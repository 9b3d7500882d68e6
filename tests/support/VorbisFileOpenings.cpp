/*
 * Counts how often libvorbisfile is asked to open a stream. The link routes calls to
 * ov_open_callbacks into __wrap_ov_open_callbacks, which adds one to a counter and then hands the
 * call unchanged to the library's own function through __real_ov_open_callbacks.
 * vorbisFileOpenings reads that counter.
 */
#include "support/VorbisFileOpenings.h"

// Only the callbacks given here; the header's own would go unused.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>

namespace
{
// Atomic, so streams opened on several threads each count once and a read needs no lock.
std::atomic<long> openings { 0 };
} // namespace

extern "C"
{
    int __real_ov_open_callbacks (void* source, OggVorbis_File* file, const char* initial, long initialBytes,
                                  ov_callbacks callbacks);

    int __wrap_ov_open_callbacks (void* source, OggVorbis_File* file, const char* initial, long initialBytes,
                                  ov_callbacks callbacks)
    {
        openings.fetch_add (1);
        // Forwards every argument unchanged and returns the library's result, so wrapping changes
        // nothing but the count.
        return __real_ov_open_callbacks (source, file, initial, initialBytes, callbacks);
    }
}

namespace quorelle::test
{

long vorbisFileOpenings()
{
    return openings.load();
}

} // namespace quorelle::test
