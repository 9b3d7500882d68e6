/*
 * Runs one job on the calling thread plus optional helper threads. start launches wrapped copies
 * of the work, and each wrapper keeps the first exception under the mutex. join waits for all
 * helpers before rethrowing that exception on the owner's thread.
 */
#include "engine/support/HelperThreads.h"

#include <algorithm>
#include <utility>

namespace quorelle
{

unsigned hardwareThreads()
{
    // hardware_concurrency returns 0 when it cannot tell, which this turns into 1.
    return std::max (1u, std::thread::hardware_concurrency());
}

HelperThreads::HelperThreads (StartThread startThread) : starter (std::move (startThread)) {}

HelperThreads::~HelperThreads()
{
    joinAll();
}

std::size_t HelperThreads::start (std::size_t count, const std::function<void()>& work)
{
    std::size_t started = 0;
    try
    {
        // Reserved first, so that keeping a started thread cannot throw and
        // leave it running with nobody to join it.
        threads.reserve (threads.size() + count);
        for (; started < count; ++started)
        {
            // Captures work by copy, so each helper owns its callable; the captured this is why
            // the destructor must join.
            std::function<void()> body = [this, work]
            {
                try
                {
                    work();
                }
                catch (...)
                {
                    const std::lock_guard lock (failureMutex);
                    if (failure == nullptr)
                        failure = std::current_exception();
                }
            };
            threads.push_back (starter ? starter (std::move (body)) : std::thread (std::move (body)));
        }
    }
    catch (const std::exception&)
    {
        // No thread, or no memory for one: the helpers started do the rest.
    }
    return started;
}

void HelperThreads::join()
{
    joinAll();
    std::exception_ptr first;
    {
        const std::lock_guard lock (failureMutex);
        // Swapping leaves failure empty, so a later join rethrows nothing already reported.
        std::swap (first, failure);
    }
    if (first != nullptr)
        std::rethrow_exception (first);
}

void HelperThreads::joinAll() noexcept
{
    for (auto& thread : threads)
        if (thread.joinable())
            thread.join();
    threads.clear();
}

void runOnThreads (std::size_t threads, const std::function<void()>& work, const StartThread& startThread)
{
    HelperThreads helpers (startThread);
    // The calling thread counts as one of the threads, so it starts threads - 1 helpers; 0 or 1
    // runs the work here only.
    if (threads > 1)
        helpers.start (threads - 1, work);
    work();
    helpers.join();
}

} // namespace quorelle
