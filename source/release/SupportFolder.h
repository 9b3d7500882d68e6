#pragma once

#include "folders/FileDescriptor.h"

#include <juce_core/juce_core.h>

namespace miravolteks::release
{

// The per-user folder shared by the maker's plug-ins:
// <XDG data home>/MIRAVOLTEKS/Shared, where the data home is $XDG_DATA_HOME
// when that is an absolute path, else ~/.local/share. The empty File when the
// data home cannot be found or is not an existing directory. Creates nothing.
juce::File sharedSupportFolder();

// Creates the shared folder and its parent (the maker folder) where missing,
// for this user alone, and checks both as the plug-in checks its own folders:
// real folders (not symlinks) of this user's that no other user may write;
// what lies above them is the user's own. Returns the descriptor of the shared
// folder as checked, through which its files are read and written; nothing
// when it is empty or fails a check.
quorelle::FileDescriptor prepareSharedFolder (const juce::File& sharedFolder);

} // namespace miravolteks::release
