#include "session/AnalysisPool.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

namespace quorelle
{

// One call of `run`: lives on the caller's stack until no chunk of it runs.
struct AnalysisPool::Job
{
    Job (const ChunkWork& chunkWork, int chunkCount) : work (chunkWork), chunks (chunkCount) {}

    const ChunkWork& work;
    const int chunks;
    int next = 0;                    // guarded: the next chunk to hand out
    int running = 0;                 // guarded: chunks handed out and not yet ended
    int failedChunk = INT_MAX;       // guarded: the lowest chunk that threw
    std::exception_ptr failure;      // guarded: its exception
    std::condition_variable settled; // helpers notify (under the mutex) when the last running chunk ends
};

AnalysisPool::AnalysisPool (int threads, StartThread startThread)
    : helperLimit (std::clamp (threads, 1, maxThreads) - 1), helpers (std::move (startThread))
{
}

AnalysisPool::~AnalysisPool()
{
    {
        const std::lock_guard lock (mutex);
        stopping = true;
    }
    wake.notify_all();
    // A helper's own failure (never a chunk's: runClaimed hands those to the
    // job's caller) has no caller left to report to; it only meant one helper fewer.
    try
    {
        helpers.join();
    }
    catch (...)
    {
    }
}

int AnalysisPool::defaultThreads()
{
    return std::clamp (static_cast<int> (hardwareThreads()), 1, maxThreads);
}

ParallelFor AnalysisPool::parallelFor()
{
    return [this] (int chunks, const ChunkWork& work) { run (chunks, work); };
}

int AnalysisPool::helperCount() const
{
    const std::lock_guard lock (mutex);
    return static_cast<int> (helpers.size());
}

void AnalysisPool::startHelpersLocked()
{
    started = true;
    // Fewer helpers than asked for (none included): callers still run whatever is left.
    helpers.start (static_cast<std::size_t> (helperLimit), [this] { help(); });
}

int AnalysisPool::claimLocked (Job& job)
{
    if (job.next >= job.chunks || job.failure != nullptr)
        return -1;
    const auto chunk = job.next++;
    ++job.running;
    if (job.next >= job.chunks)
        open.erase (std::remove (open.begin(), open.end(), &job), open.end());
    return chunk;
}

void AnalysisPool::runClaimed (Job& job, int chunk, std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    std::exception_ptr failure;
    try
    {
        job.work (chunk);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    lock.lock();
    if (failure != nullptr && chunk < job.failedChunk)
    {
        // Nothing more of this job is handed out; what runs ends on its own
        // (a cancelled stage's chunks see the same cancellation test).
        job.failedChunk = chunk;
        job.failure = failure;
        open.erase (std::remove (open.begin(), open.end(), &job), open.end());
    }
    if (--job.running == 0)
        job.settled.notify_all();
}

void AnalysisPool::help()
{
    std::unique_lock lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return stopping || ! open.empty(); });
        if (stopping)
            return;
        auto& job = *open.front();
        const auto chunk = claimLocked (job);
        if (chunk >= 0)
            runClaimed (job, chunk, lock);
    }
}

void AnalysisPool::run (int chunks, const ChunkWork& work)
{
    if (chunks <= 0)
        return;
    Job job (work, chunks);
    std::unique_lock lock (mutex);
    if (! started && chunks > 1)
        startHelpersLocked();
    const auto shared = chunks > 1 && helpers.size() > 0;
    if (shared)
        open.push_back (&job);
    lock.unlock();
    if (! shared)
    {
        for (int chunk = 0; chunk < chunks; ++chunk)
            work (chunk);
        return;
    }
    wake.notify_all();

    lock.lock();
    for (auto chunk = claimLocked (job); chunk >= 0; chunk = claimLocked (job))
        runClaimed (job, chunk, lock);
    // The job left the open list when its last chunk was handed out or when a
    // chunk threw; only chunks already running remain to wait for.
    job.settled.wait (lock, [&job] { return job.running == 0; });
    if (job.failure != nullptr)
        std::rethrow_exception (job.failure);
}

} // namespace quorelle
