#pragma once

#include "folders/FileDescriptor.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorelle
{

// Files inside a folder held open by its descriptor (preparePrivateFolder):
// every name is looked up in that folder itself, so renaming or linking a
// folder on its path after the check cannot send a read or a write elsewhere.
// A name is a single file name; a symlink under it is never followed.

// How far a whole-file replacement got. Callers turn each stage into their own
// user message.
enum class ReplacementOutcome
{
    replaced,
    cannotOpen,      // no temporary file beside the target
    writeFailed,     // not every byte reached the temporary file
    flushFailed,     // the data could not be flushed and synced to the disk
    renameFailed,    // the temporary file could not take the target's place
    folderSyncFailed // the new file is in place, but the folder could not be synced to the disk
};

// Who may read the new file: whoever the umask lets, or its owner alone (mode
// 0600, set before any byte is written).
enum class ReplacementAccess
{
    asUmaskAllows,
    ownerOnly
};

// Writes `size` bytes to a new temporary file beside `name` in the folder
// (created exclusively, named as JUCE names its temporary files: the name's
// stem + "_temp" + 8 hex digits + its extension), syncs it, renames it over
// `name` and syncs the folder. Below `folderSyncFailed` the target keeps its
// old bytes and no temporary file is left.
ReplacementOutcome replaceFileIn (int folder, const juce::String& name, const void* data, std::size_t size,
                                  ReplacementAccess access = ReplacementAccess::asUmaskAllows);

// Opens `name` in the folder for reading without following a symlink and
// without waiting on a FIFO or a device; holds nothing (errno set) when it cannot.
FileDescriptor openFileIn (int folder, const juce::String& name);

// Syncs the folder's entries to the disk; a file system that cannot sync a
// folder (EINVAL) counts as synced.
bool syncFolder (int folder);

} // namespace quorelle
