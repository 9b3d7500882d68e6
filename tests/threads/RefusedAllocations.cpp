/*
 * Refuses a chosen allocation on a chosen thread. refuseAllocationAfter sets a per-thread
 * allowance. The replaced operator new forms call allocate or allocateAligned, which use
 * refusesNow to count that allowance down. When it runs out, refuse records the refusal under a
 * mutex, wakes the waiters and throws std::bad_alloc. Other threads keep an allowance of -1 and
 * are never refused. refusedAllocations and waitForRefusedAllocations read the shared count, so a
 * test on one thread can wait for a refusal made on another.
 */
#include "RefusedAllocations.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

namespace
{
thread_local int allowedBeforeRefusal = -1; // -1: this thread's allocations are never refused

std::mutex refusalMutex;
std::condition_variable refusalMade;
int refusals = 0; // guarded by refusalMutex: written by the refusing thread, read by waiters

#if ! QUORELLE_KEEP_OPERATOR_NEW
// Locking and notifying allocate nothing, so a refusal may be counted from
// inside operator new.
[[noreturn]] void refuse()
{
    {
        const std::lock_guard lock (refusalMutex);
        // The lock is released before notify_all, so a waiter woken here can take the mutex at
        // once.
        ++refusals;
    }
    refusalMade.notify_all();
    throw std::bad_alloc();
}

// Example with 2 allowed: the first two calls pass (2 to 1, 1 to 0), and the third refuses and
// leaves -1. After that the counter is negative, so each request refuses exactly one allocation.
bool refusesNow()
{
    if (allowedBeforeRefusal < 0)
        return false;
    if (allowedBeforeRefusal-- > 0)
        return false;
    return true;
}

void* allocate (std::size_t size)
{
    if (refusesNow())
        refuse();
    // Size zero asks for one byte, so a null pointer here can only mean malloc failed.
    if (void* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (refusesNow())
        refuse();
    void* pointer = nullptr;
    // posix_memalign needs an alignment that is at least sizeof(void*), so smaller requested
    // alignments are raised to it.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    if (::posix_memalign (&pointer, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return pointer;
}

void release (void* pointer) noexcept
{
    std::free (pointer);
}
#endif
} // namespace

#if ! QUORELLE_KEEP_OPERATOR_NEW
#include "support/ReplacedOperatorNew.h"
#endif

namespace quorelle::test
{

void refuseAllocationAfter (int allowed)
{
    // Negative values become 0, which refuses the very next allocation on this thread.
    allowedBeforeRefusal = std::max (0, allowed);
}

int refusedAllocations()
{
    const std::lock_guard lock (refusalMutex);
    return refusals;
}

bool waitForRefusedAllocations (int count, std::chrono::seconds limit)
{
    std::unique_lock lock (refusalMutex);
    // The predicate covers spurious wakeups and refusals made before the wait began. The result is
    // false only if the count is still short when the limit passes.
    return refusalMade.wait_for (lock, limit, [count] { return refusals >= count; });
}

} // namespace quorelle::test
