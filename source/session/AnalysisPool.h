#pragma once

#include "engine/support/HelperThreads.h"
#include "engine/support/ParallelFor.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace quorelle
{

// A fixed set of threads that run the chunks of the engine's stages (the
// ParallelFor the controller hands to an import). The thread that calls `run`
// takes chunks of its own job too and never waits for a chunk that has not
// started, so a chunk may itself call `run` (the files of an import, each with
// the frames of its stages) without a deadlock, and no more threads ever work
// than the pool's helpers and the callers. The helpers start with the first job
// that has more than one chunk; a helper the system refuses (no thread, or no
// memory for one) is left out, and with none the chunks run on the calling
// thread.
class AnalysisPool
{
public:
    // `threads` in all, the caller's included: threads - 1 helpers, started
    // through `startThread` (empty: std::thread).
    explicit AnalysisPool (int threads = defaultThreads(), StartThread startThread = {});
    ~AnalysisPool();

    AnalysisPool (const AnalysisPool&) = delete;
    AnalysisPool& operator= (const AnalysisPool&) = delete;

    // One per hardware thread, within 1..maxThreads.
    static int defaultThreads();
    static constexpr int maxThreads = 16;

    // Runs `work` for chunks 0..chunks - 1, as ParallelFor describes: returns
    // once no chunk of this job runs; after a chunk threw, chunks not yet
    // handed out are skipped and the lowest throwing chunk's exception is
    // rethrown. Any thread may call it, a helper inside a chunk included.
    void run (int chunks, const ChunkWork& work);

    // `run` as a ParallelFor; the pool must outlive every call.
    ParallelFor parallelFor();

    // The helpers started so far (0 until the first job that needs them).
    int helperCount() const;

private:
    struct Job;

    void startHelpersLocked();
    void help();
    // Under the mutex: the next chunk of `job` to run, or -1 when none is left.
    int claimLocked (Job& job);
    // Runs one claimed chunk and settles it under the mutex.
    void runClaimed (Job& job, int chunk, std::unique_lock<std::mutex>& lock);

    const int helperLimit;
    mutable std::mutex mutex;
    std::condition_variable wake; // run signals new chunks; helpers wait
    std::deque<Job*> open;        // guarded: jobs with chunks not yet handed out, oldest first
    bool started = false;         // guarded
    bool stopping = false;        // guarded
    HelperThreads helpers;        // started under the mutex; joined by the destructor
};

} // namespace quorelle
