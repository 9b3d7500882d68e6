#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

// Creates `folder` and every missing parent with mode 0700 (whatever the
// umask); folders that already exist are left as they are. False when a part
// of the path cannot be created or exists as something other than a folder.
bool createFoldersPrivately (const juce::File& folder);

// True when `folder` itself (not what a symlink there points at) is a
// directory owned by this user whom nobody else may read, write or enter:
// mode 0700 exactly.
bool isPrivateFolder (const juce::File& folder);

} // namespace quorelle
