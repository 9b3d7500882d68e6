#pragma once

#include <functional>

namespace quorelle
{

// One numbered chunk of a stage's work. A chunk writes only its own part of the
// output and reads nothing another chunk writes, so the chunks may run in any
// order and at once.
using ChunkWork = std::function<void (int chunk)>;

// Runs `work` for every chunk 0..chunks - 1 and returns once none is running.
// An executor may spread the chunks over several threads, so `work` must be
// safe to call from any of them (and so must the cancellation test it polls).
// When chunks throw, it rethrows the exception of the lowest chunk that threw
// once no chunk runs any more; chunks not yet started may then be skipped.
// The engine has no threads of its own: the caller hands one in, and an empty
// one runs the chunks in order on the calling thread.
using ParallelFor = std::function<void (int chunks, const ChunkWork& work)>;

// `work` for every chunk through `parallel`, or in order on this thread when it is empty.
inline void forEachChunk (const ParallelFor& parallel, int chunks, const ChunkWork& work)
{
    if (parallel)
    {
        parallel (chunks, work);
        return;
    }
    for (int chunk = 0; chunk < chunks; ++chunk)
        work (chunk);
}

// The number of chunks of `perChunk` items (the last one shorter) that cover `items`.
inline constexpr int chunksCovering (int items, int perChunk)
{
    return items <= 0 ? 0 : (items + perChunk - 1) / perChunk;
}

} // namespace quorelle
