#pragma once

#include "folders/FileDescriptor.h"

#include <juce_core/juce_core.h>

#include <functional>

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

// What the last folder of the place must be besides a real folder of ours.
enum class LastFolderRule
{
    ownerOnly, // mode 0700 exactly: nobody else may read, write or enter it
    asOnTheWay // like the folders on the way: other users may not write it
};

using FolderMadeHook = std::function<void (const juce::File& made)>;

// Creates whatever of the path is missing (the base too, with its parents)
// with mode 0700 whatever the umask, then checks each folder below the base
// on the folder opened without following a symlink there, so that the folder
// checked is the folder entered: a real directory (not a symlink) owned by
// this user that other users may not write (the user's own group may, as a
// umask of 002 leaves it); the last as `rule` says. Returns the descriptor of
// the last folder as checked: files written and read through it (FolderFiles.h)
// stay in that folder whatever is renamed or linked on the way later. Holds
// nothing when any of that fails, when the base is not a folder or when a
// name is not a single folder name.
//
// `afterFolderMade`, when set, runs with each folder made here (the base and
// its parents too) between making it and setting its mode: a seam for tests
// that stage a swap at that moment.
FileDescriptor preparePrivateFolder (const FolderBelowBase& place, LastFolderRule rule = LastFolderRule::ownerOnly,
                                     const FolderMadeHook& afterFolderMade = {});

} // namespace quorelle
