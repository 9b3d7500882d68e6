#pragma once

// Counts what the audio thread must never do: allocate or free memory, take a
// lock, wait or sleep. The global allocator is replaced in every form and the
// C allocation, lock, wait and sleep functions are wrapped at link time
// (-Wl,--wrap=...); only calls made on a thread while it is marked as counting
// are counted, so the test's own setup and other threads stay out of it.

#include <cstdint>

namespace quorelle::test
{

struct RealtimeCounts
{
    std::int64_t allocations = 0; // operator new (every form), malloc, calloc, realloc
    std::int64_t frees = 0;       // operator delete (every form), free
    std::int64_t locks = 0;       // mutex and read-write locks, semaphores, condition waits
    std::int64_t sleeps = 0;      // sleeps and yields

    bool clean() const { return allocations == 0 && frees == 0 && locks == 0 && sleeps == 0; }

    RealtimeCounts& operator+= (const RealtimeCounts& other)
    {
        allocations += other.allocations;
        frees += other.frees;
        locks += other.locks;
        sleeps += other.sleeps;
        return *this;
    }
};

// Marks the calling thread as counting for its lifetime.
class CountingScope
{
public:
    CountingScope();
    ~CountingScope();
    CountingScope (const CountingScope&) = delete;
    CountingScope& operator= (const CountingScope&) = delete;
};

void resetRealtimeCounts();
RealtimeCounts realtimeCounts();

} // namespace quorelle::test
