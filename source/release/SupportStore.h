#pragma once

#include "folders/FileDescriptor.h"
#include "release/FileLock.h"
#include "release/SupportState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace miravolteks::release
{

// One instance's view of the shared reminder schedule. Every read-modify-write
// of the state file runs under "support-state.lock"; the instance whose card is
// visible holds "support-visible.lock" until it releases it or goes. Both are
// taken without waiting: a busy lock postpones the card, never the thread.
// Each visit checks the shared folder (prepareSharedFolder) and then reads,
// writes and locks its files through the folder as checked; a folder that
// fails the check shows no card and gets nothing written.
class SupportStore
{
public:
    explicit SupportStore (juce::File sharedFolder) : folder (std::move (sharedFolder)) {}

    // Records this sighting and answers whether the card may show now; when it
    // may, this store keeps the visible lock.
    bool shouldShow (std::int64_t now);

    // Records the user's answer to the visible card: postponed by seven days
    // from now, or dismissed for good. False when this store shows no card or
    // the file could not be read or written; a postponement with the clock
    // behind the recorded time writes nothing and counts as done.
    bool recordClose (std::int64_t now, bool forever);

    bool holdsVisibleLock() const noexcept { return visibleLock.has_value(); }
    void releaseVisibleLock() noexcept { visibleLock.reset(); }

    // Runs between the check of the folder and the first use of it.
    void setFolderCheckedHookForTesting (std::function<void()> hook) { afterFolderChecked = std::move (hook); }

private:
    quorelle::FileDescriptor checkedFolder() const;

    juce::File folder;
    std::optional<FileLock> visibleLock;
    std::function<void()> afterFolderChecked;
};

} // namespace miravolteks::release
