#pragma once

#include "folders/FolderFiles.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorelle
{

// Writes `size` bytes to a temporary file beside `target`, syncs it and renames
// it over the target. Unless the outcome is `replaced`, the target keeps its old
// bytes and no temporary file is left. For a file the user names (an export);
// files in the per-user folders are written through the folder's descriptor
// (replaceFileIn).
ReplacementOutcome replaceFileContent (const juce::File& target, const void* data, std::size_t size);

} // namespace quorelle
