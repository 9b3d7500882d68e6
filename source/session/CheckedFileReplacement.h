#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorelle
{

// How far a whole-file replacement got. Callers turn each stage into their own
// user message.
enum class ReplacementOutcome
{
    replaced,
    cannotOpen,  // no temporary file beside the target
    writeFailed, // not every byte reached the temporary file
    flushFailed, // the data could not be flushed and synced to the disk
    renameFailed // the temporary file could not take the target's place
};

// Who may read the new file: whoever the umask lets, or its owner alone (mode
// 0600, set before any byte is written).
enum class ReplacementAccess
{
    asUmaskAllows,
    ownerOnly
};

// Writes `size` bytes to a temporary file beside `target`, syncs it and renames
// it over the target. Unless the outcome is `replaced`, the target keeps its old
// bytes and no temporary file is left.
ReplacementOutcome replaceFileContent (const juce::File& target, const void* data, std::size_t size,
                                       ReplacementAccess access = ReplacementAccess::asUmaskAllows);

} // namespace quorelle
