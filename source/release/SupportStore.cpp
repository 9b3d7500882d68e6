/*
 * Decides, for one plug-in instance, whether the shared support card may show, and records the
 * user's answer. Each call checks the shared folder again, takes the state lock through it, reads
 * the state, updates it and writes it back. On the due path shouldShow also takes the visible lock
 * and keeps it; recordClose refuses to act unless this store holds it. The test hook runs right
 * after each successful folder check.
 */
#include "release/SupportStore.h"

#include "release/SupportFolder.h"

#include <algorithm>

namespace miravolteks::release
{

quorelle::FileDescriptor SupportStore::checkedFolder() const
{
    auto checked = prepareSharedFolder (folder);
    // The hook runs only for a folder that passed the check.
    if (checked && afterFolderChecked)
        afterFolderChecked();
    return checked;
}

bool SupportStore::shouldShow (std::int64_t now)
{
    // An instance already showing its card answers no without touching the file.
    if (holdsVisibleLock())
        return false;
    // Bounding now keeps now + sevenDaysMs within 64 bits.
    if (folder == juce::File() || now < 1 || now > largestAcceptedTimeMs)
        return false;
    const auto shared = checkedFolder();
    if (! shared)
        return false;

    const auto stateLock = acquireLock (shared.get(), supportStateLockName);
    if (! stateLock)
        return false;

    SupportState state;
    // A clock behind the recorded time would move the schedule backwards.
    if (! readSupportState (shared.get(), state) || state.dismissed || now < state.lastSeen)
        return false;

    state.lastSeen = now;
    // First sighting, e.g. now 1,000 gives nextDue 604,801,000: no card this time.
    if (state.firstSeen == 0)
    {
        state.firstSeen = now;
        state.nextDue = now + sevenDaysMs;
        state.dismissed = false;
        writeSupportState (shared.get(), state);
        return false;
    }
    // Not yet due, but lastSeen is still written so the clock check keeps working.
    if (now < state.nextDue)
    {
        writeSupportState (shared.get(), state);
        return false;
    }

    // Another instance showing its card holds this lock; the file stays untouched then.
    auto lock = acquireLock (shared.get(), supportVisibleLockName);
    // When another instance holds the visible lock, this returns before writing anything.
    if (! lock || ! writeSupportState (shared.get(), state))
        return false;
    visibleLock = std::move (lock);
    return true;
}

bool SupportStore::recordClose (std::int64_t now, bool forever)
{
    if (! holdsVisibleLock())
        return false;
    const auto shared = checkedFolder();
    if (! shared)
        return false;
    const auto stateLock = acquireLock (shared.get(), supportStateLockName);
    SupportState state;
    if (! stateLock || ! readSupportState (shared.get(), state) || state.firstSeen == 0)
        return false;

    // Already dismissed for good: nothing to change, counted as done.
    if (state.dismissed)
        return true;
    if (! forever)
    {
        if (now < state.lastSeen || now > largestAcceptedTimeMs)
            return true;
        state.nextDue = now + sevenDaysMs;
    }
    // A dismissal with a clock behind lastSeen keeps lastSeen, which never moves back.
    state.lastSeen = std::max (now, state.lastSeen);
    state.dismissed = forever;
    return writeSupportState (shared.get(), state);
}

} // namespace miravolteks::release
