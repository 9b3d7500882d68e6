#include "release/SupportStore.h"

#include <algorithm>

namespace miravolteks::release
{

bool SupportStore::shouldShow (std::int64_t now)
{
    if (holdsVisibleLock())
        return false;
    if (folder == juce::File() || now < 1 || now > largestAcceptedTimeMs)
        return false;
    if (! folder.createDirectory())
        return false;

    const auto stateLock = acquireLock (folder.getChildFile (supportStateLockName));
    if (! stateLock)
        return false;

    SupportState state;
    // A clock behind the recorded time would move the schedule backwards.
    if (! readSupportState (folder, state) || state.dismissed || now < state.lastSeen)
        return false;

    state.lastSeen = now;
    if (state.firstSeen == 0)
    {
        state.firstSeen = now;
        state.nextDue = now + sevenDaysMs;
        state.dismissed = false;
        writeSupportState (folder, state);
        return false;
    }
    if (now < state.nextDue)
    {
        writeSupportState (folder, state);
        return false;
    }

    // Another instance showing its card holds this lock; the file stays untouched then.
    auto lock = acquireLock (folder.getChildFile (supportVisibleLockName));
    if (! lock || ! writeSupportState (folder, state))
        return false;
    visibleLock = std::move (lock);
    return true;
}

bool SupportStore::recordClose (std::int64_t now, bool forever)
{
    if (! holdsVisibleLock())
        return false;
    const auto stateLock = acquireLock (folder.getChildFile (supportStateLockName));
    SupportState state;
    if (! stateLock || ! readSupportState (folder, state) || state.firstSeen == 0)
        return false;

    if (state.dismissed)
        return true;
    if (! forever)
    {
        if (now < state.lastSeen || now > largestAcceptedTimeMs)
            return true;
        state.nextDue = now + sevenDaysMs;
    }
    state.lastSeen = std::max (now, state.lastSeen);
    state.dismissed = forever;
    return writeSupportState (folder, state);
}

} // namespace miravolteks::release
