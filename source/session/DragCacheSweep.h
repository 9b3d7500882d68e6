#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

namespace quorelle
{

// How long a drag file of an older result is kept after its last change.
inline constexpr std::time_t dragCacheKeepSeconds = 7 * 86400;

// True for exactly the names the drag cache writes: "Quorelle_", 24 lower-case
// hex digits, then "_All", "_1", "_2" or "_3", then ".mid".
bool isDragCacheFileName (const juce::String& fileName);

// Deletes, directly inside the folder of the descriptor, the regular files of that name shape whose
// last change is more than dragCacheKeepSeconds before `now`, and any symlink
// of that shape (the link itself; what it points at is never touched, and
// nothing in this folder is ever a link of ours). Everything else, sub-folders
// included, is left alone; a failed deletion is ignored.
void sweepDragCache (int folder, std::time_t now);

} // namespace quorelle
