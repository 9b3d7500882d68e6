#pragma once

#include "engine/support/HelperThreads.h"

#include <juce_core/juce_core.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct evp_md_ctx_st;

namespace quorelle
{

// SHA-256 by libcrypto: the same digest as juce::SHA256, several times faster.
// A failure of the library throws "Cannot open source.".
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256 (const Sha256&) = delete;
    Sha256& operator= (const Sha256&) = delete;

    void add (const void* data, std::size_t size);
    // 64 lower-case hex digits.
    juce::String hexDigest();

private:
    evp_md_ctx_st* context;
};

// What a test may replace or hold in PipelinedSha256 to make an interleaving
// certain: how its helper starts, a hook on the helper before it hashes each
// chunk, and one on the caller just before it stops the helper. Empty members
// change nothing.
struct PipelinedSha256Seams
{
    StartThread startHelper;
    std::function<void (const void* chunk, std::size_t size)> beforeHashingChunk;
    std::function<void()> beforeStoppingHelper;
};

// SHA-256 over chunks handed in order, hashed on a helper thread while the
// caller reads the next ones: reading and hashing a file take about as long as
// the slower of the two. Up to `chunksWaiting` chunks queue up (by default
// maxChunksWaiting, enough for a ring of reused buffers: the reading goes on
// while a chunk is hashed, and the digest waits for little hashing once the
// reading is done); a caller whose chunks all stay in memory may let every
// chunk queue, so that the reading is never held back by the hashing. Where no
// thread can be had, each chunk is hashed at once.
class PipelinedSha256
{
public:
    static constexpr std::size_t maxChunksWaiting = 2;

    explicit PipelinedSha256 (PipelinedSha256Seams seams = {}, std::size_t chunksWaiting = maxChunksWaiting);
    // Stops the helper once it has finished the chunk it is hashing (at most
    // a chunk's hashing time). The helper may read a queued chunk until then:
    // memory handed in must outlive this object, also when the caller throws.
    ~PipelinedSha256();
    PipelinedSha256 (const PipelinedSha256&) = delete;
    PipelinedSha256& operator= (const PipelinedSha256&) = delete;

    // Queues [data, data + size) behind the chunks handed in before. Returns
    // with at most `chunksWaiting` chunks, this one included, not yet hashed:
    // a chunk's memory may be used again once that many more have been handed
    // in. Rethrows a failure of an earlier chunk.
    void add (const void* data, std::size_t size);

    // Waits for the chunks still queued (with the default queue at most two
    // chunks' hashing, about a millisecond); 64 lower-case hex digits.
    juce::String hexDigest();

private:
    struct Chunk
    {
        const void* data;
        std::size_t size;
    };

    void hashChunks();
    void stopHelper();

    PipelinedSha256Seams seams; // set at construction, read by both threads
    Sha256 sha;                 // the helper's while it runs, then the caller's
    std::mutex mutex;           // guards the members below
    std::condition_variable changed;
    std::vector<Chunk> queue; // a ring of `chunksWaiting`: caller appends, helper removes once hashed
    std::size_t first = 0;
    std::size_t waiting = 0;
    bool stopping = false;      // caller sets
    std::exception_ptr failure; // helper writes, caller rethrows
    bool hashingInline = true;  // caller's only: no helper could be started, or it has been stopped
    HelperThreads helper;       // last, so that it is joined before anything it reads goes
};

} // namespace quorelle
