#include "LockHook.h"

#include <pthread.h>

namespace
{
thread_local std::function<bool (const void*)>* hook = nullptr;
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

} // namespace quorelle::test

extern "C"
{
    int __real_pthread_mutex_lock (pthread_mutex_t*);

    int __wrap_pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (auto* armed = hook)
        {
            hook = nullptr;
            if ((*armed) (mutex))
                delete armed;
            else
                hook = armed;
        }
        return __real_pthread_mutex_lock (mutex);
    }
}
