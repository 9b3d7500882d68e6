#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

inline const char* const dragCachePrepareMessage = "Cannot prepare MIDI drag cache. Check the temporary directory.";

// Where the MIDI drag cache lives: a private per-user folder rather than the
// shared temporary folder, where another user could create the folder first
// and plant files in it. $XDG_RUNTIME_DIR/MIRAVOLTEKS_Quorelle_MIDI when that
// variable is an absolute path, else ~/.cache/MIRAVOLTEKS/Quorelle/MIDI. The
// empty File when neither can be named.
juce::File dragCacheFolder();

// Creates `folder` (and missing parents) with mode 0700 and checks that it is a
// real directory (not a symlink) owned by this user with mode 0700 exactly.
// Throws dragCachePrepareMessage otherwise.
void prepareDragCacheFolder (const juce::File& folder);

} // namespace quorelle
