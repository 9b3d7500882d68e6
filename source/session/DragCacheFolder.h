#pragma once

#include "folders/PrivateFolder.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

inline const char* const dragCachePrepareMessage = "Cannot prepare MIDI drag cache. Check the temporary directory.";

// Where the MIDI drag cache lives: a private per-user folder rather than the
// shared temporary folder, where another user could create the folder first
// and plant files in it. $XDG_RUNTIME_DIR/MIRAVOLTEKS_Quorelle_MIDI when that
// variable is an absolute path, else MIRAVOLTEKS/Quorelle/MIDI in
// $XDG_CACHE_HOME when that is one, else in ~/.cache. The base is the empty
// File when none of them can be named.
FolderBelowBase dragCacheLocation();

// The folder of dragCacheLocation().
juce::File dragCacheFolder();

// Creates the cache folder (and what is missing on the way) with mode 0700 and
// checks every folder below the base: a real directory (not a symlink) owned
// by this user, and the cache folder itself with mode 0700 exactly. Returns
// the descriptor of the cache folder as checked, through which its files are
// read and written. Throws dragCachePrepareMessage otherwise.
FileDescriptor prepareDragCacheFolder (const FolderBelowBase& place);

// The same for a folder whose parent is taken as its base.
FileDescriptor prepareDragCacheFolder (const juce::File& folder);

} // namespace quorelle
