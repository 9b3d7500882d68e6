#pragma once

#include "folders/PrivateFolder.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

// The value of an environment variable as text; empty when it is unset.
juce::String environmentText (const char* name);

// The user's per-user data folder: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share. The empty File when it cannot be found or is not an
// existing directory.
juce::File userApplicationDataFolder();

// <application data>/MIRAVOLTEKS/<folder>[/<leaf>] as the application data
// folder (the base, empty when it is missing) and the folders below it.
FolderBelowBase userDataLocation (const juce::String& folder, const juce::String& leaf);

// The folder of userDataLocation. Creates nothing: callers create the folders
// they need. The empty File when the base is missing.
juce::File userDataFolder (const juce::String& folder, const juce::String& leaf);

} // namespace quorelle
