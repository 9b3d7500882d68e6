#pragma once

#include <functional>

namespace quorelle::test
{

// Every pthread_mutex_lock of this program passes here (the link wraps it). On
// a thread that armed a hook, `onLock` runs before the lock is taken, with the
// mutex about to be locked, until it returns true; it runs with the hook
// disarmed, so it may take locks itself.
void armLockHook (std::function<bool (const void* mutex)> onLock);
void disarmLockHook();

} // namespace quorelle::test
