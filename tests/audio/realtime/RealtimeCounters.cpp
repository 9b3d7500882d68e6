/*
 * Counts heap allocations, frees, lock or wait calls, and sleeps or yields made by a thread while
 * it holds a CountingScope. Each wrapped C function bumps a shared atomic counter and then
 * forwards to its __real_ counterpart. The replaced operator new and delete forms from the
 * included header go through allocate, allocateAligned and release, which count once and call the
 * real allocator directly. A thread_local flag decides whether a call counts. Callers reset the
 * counters, open a scope, run the code, then read the totals.
 */
#include "RealtimeCounters.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Being thread_local, the flag is true only on the thread that holds a scope; calls from any other
// thread are not counted.
thread_local bool counting = false;
std::atomic<std::int64_t> allocations { 0 };
std::atomic<std::int64_t> frees { 0 };
std::atomic<std::int64_t> locks { 0 };
std::atomic<std::int64_t> sleeps { 0 };

// Relaxed ordering is enough because the counters are plain totals and no other data is published
// through them.
inline void note (std::atomic<std::int64_t>& counter)
{
    if (counting)
        counter.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

// The link-time --wrap option sends calls to each function to its __wrap_ version, while __real_
// reaches the original.
extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void __real_free (void*);
int __real_posix_memalign (void**, std::size_t, std::size_t);
int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_mutex_trylock (pthread_mutex_t*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
int __real_sem_wait (sem_t*);
int __real_sem_timedwait (sem_t*, const struct timespec*);
int __real_nanosleep (const struct timespec*, struct timespec*);
int __real_clock_nanosleep (clockid_t, int, const struct timespec*, struct timespec*);
int __real_usleep (useconds_t);
int __real_sched_yield();

void* __wrap_malloc (std::size_t size)
{
    note (allocations);
    return __real_malloc (size);
}
void* __wrap_calloc (std::size_t count, std::size_t size)
{
    note (allocations);
    return __real_calloc (count, size);
}
void* __wrap_realloc (void* pointer, std::size_t size)
{
    note (allocations);
    return __real_realloc (pointer, size);
}
void __wrap_free (void* pointer)
{
    // free(nullptr) does nothing, so it is not counted as a free.
    if (pointer != nullptr)
        note (frees);
    __real_free (pointer);
}
int __wrap_posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    note (allocations);
    return __real_posix_memalign (out, alignment, size);
}
int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
{
    note (locks);
    return __real_pthread_mutex_lock (mutex);
}
int __wrap_pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    note (locks);
    return __real_pthread_mutex_trylock (mutex);
}
int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* lock)
{
    note (locks);
    return __real_pthread_rwlock_rdlock (lock);
}
int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* lock)
{
    note (locks);
    return __real_pthread_rwlock_wrlock (lock);
}
int __wrap_pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    // Waiting on a condition blocks the thread, so it is counted with the locks.
    note (locks);
    return __real_pthread_cond_wait (condition, mutex);
}
int __wrap_pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
{
    note (locks);
    return __real_pthread_cond_timedwait (condition, mutex, until);
}
int __wrap_sem_wait (sem_t* semaphore)
{
    note (locks);
    return __real_sem_wait (semaphore);
}
int __wrap_sem_timedwait (sem_t* semaphore, const struct timespec* until)
{
    note (locks);
    return __real_sem_timedwait (semaphore, until);
}
int __wrap_nanosleep (const struct timespec* duration, struct timespec* left)
{
    note (sleeps);
    return __real_nanosleep (duration, left);
}
int __wrap_clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* left)
{
    note (sleeps);
    return __real_clock_nanosleep (clock, flags, duration, left);
}
int __wrap_usleep (useconds_t microseconds)
{
    note (sleeps);
    return __real_usleep (microseconds);
}
int __wrap_sched_yield()
{
    // A yield hands the processor away just as a sleep does, so it is counted with the sleeps.
    note (sleeps);
    return __real_sched_yield();
}
}

namespace
{
void* allocate (std::size_t size)
{
    note (allocations);
    // A zero size is raised to 1 so that operator new still returns a distinct non-null pointer. A
    // failure throws bad_alloc, as operator new must.
    if (void* pointer = __real_malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note (allocations);
    void* pointer = nullptr;
    // posix_memalign requires an alignment that is a multiple of sizeof(void*), so smaller
    // requests such as 4 are raised to it.
    const auto align = std::max (static_cast<std::size_t> (alignment), sizeof (void*));
    if (__real_posix_memalign (&pointer, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return pointer;
}

void release (void* pointer) noexcept
{
    // Deleting a null pointer is a no-op and is not counted.
    if (pointer == nullptr)
        return;
    note (frees);
    __real_free (pointer);
}
} // namespace

#include "support/ReplacedOperatorNew.h"

namespace quorelle::test
{

CountingScope::CountingScope() { counting = true; }
CountingScope::~CountingScope() { counting = false; }

void resetRealtimeCounts()
{
    allocations = 0;
    frees = 0;
    locks = 0;
    sleeps = 0;
}

RealtimeCounts realtimeCounts()
{
    // Each counter is loaded separately, so the four values are not one atomic snapshot.
    return { allocations.load(), frees.load(), locks.load(), sleeps.load() };
}

} // namespace quorelle::test
