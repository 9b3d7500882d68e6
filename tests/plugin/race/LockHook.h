#pragma once

#include <functional>

namespace quorelle::test
{

// Every pthread_mutex_lock of this program passes here (the link wraps it). On
// a thread that armed a hook, `onLock` runs before the lock is taken, with the
// mutex about to be locked, until it returns true; it runs with the hooks
// disarmed on that thread, so it may take locks itself.
void armLockHook (std::function<bool (const void* mutex)> onLock);
void disarmLockHook();

// The same on every thread of the program, until disarmed: `onLock` may run on
// several threads at once, and may wait (a thread that waits there has not
// taken the lock). Disarming returns once no thread is inside `onLock`.
void armLockHookOnEveryThread (std::function<void (const void* mutex)> onLock);
void disarmLockHookOnEveryThread();

} // namespace quorelle::test
