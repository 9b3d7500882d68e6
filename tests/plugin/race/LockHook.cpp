#include "LockHook.h"

#include <pthread.h>

#include <atomic>
#include <thread>

namespace
{
thread_local std::function<bool (const void*)>* hook = nullptr;
// The locks the hooks themselves take pass straight through.
thread_local bool insideHook = false;

std::atomic<std::function<void (const void*)>*> everyThreadHook { nullptr };
std::atomic<int> threadsInEveryThreadHook { 0 };

void runHooks (const void* mutex)
{
    if (auto* armed = hook)
    {
        hook = nullptr;
        if ((*armed) (mutex))
            delete armed;
        else
            hook = armed;
    }
    // Counted before the hook is read, so that disarming, which clears the
    // hook first, sees every thread that may still call it.
    ++threadsInEveryThreadHook;
    if (auto* every = everyThreadHook.load())
        (*every) (mutex);
    --threadsInEveryThreadHook;
}
} // namespace

namespace quorelle::test
{

void armLockHook (std::function<bool (const void* mutex)> onLock)
{
    disarmLockHook();
    hook = new std::function<bool (const void*)> (std::move (onLock));
}

void disarmLockHook()
{
    delete hook;
    hook = nullptr;
}

void armLockHookOnEveryThread (std::function<void (const void* mutex)> onLock)
{
    disarmLockHookOnEveryThread();
    everyThreadHook.store (new std::function<void (const void*)> (std::move (onLock)));
}

void disarmLockHookOnEveryThread()
{
    auto* armed = everyThreadHook.exchange (nullptr);
    while (threadsInEveryThreadHook.load() != 0)
        std::this_thread::yield();
    delete armed;
}

} // namespace quorelle::test

extern "C"
{
    int __real_pthread_mutex_lock (pthread_mutex_t*);

    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (! insideHook)
        {
            insideHook = true;
            runHooks (mutex);
            insideHook = false;
        }
        return __real_pthread_mutex_lock (mutex);
    }
}
