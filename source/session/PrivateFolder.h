#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

// A folder kept for this user alone, named by the base it lies in and the
// folders below the base down to it, outermost first. The base is the user's
// own choice (their cache, data or runtime folder, or $HOME below which those
// lie by default) and is taken as it is, a symlink there included; every
// folder below it is ours and is checked.
struct FolderBelowBase
{
    juce::File base;
    juce::StringArray names;

    // base/names[0]/.../names[last]; the empty File when the base is empty.
    juce::File folder() const;
};

// Creates whatever of the path is missing (the base too, with its parents)
// with mode 0700 whatever the umask, then checks each folder below the base
// on the folder opened without following a symlink there, so that the folder
// checked is the folder entered: a real directory (not a symlink) owned by
// this user that other users may not write (the user's own group may, as a
// umask of 002 leaves it); the last with mode 0700 exactly, so that nobody
// else may read, write or enter it. False when any of that fails, when the
// base is not a folder or when a name is not a single folder name.
bool preparePrivateFolder (const FolderBelowBase& place);

} // namespace quorelle
