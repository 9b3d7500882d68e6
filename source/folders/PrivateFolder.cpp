#include "folders/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace quorelle
{
namespace
{
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t permissionBits = 07777;

bool isSingleFolderName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/');
}

// Opening a folder for reading needs its read bit, which an odd umask takes
// from its owner too. A descriptor of the path alone needs no right on the
// folder, and its entry in /proc/self/fd leads to the folder it holds, not to
// a name: the mode is set there, and the folder opened from that descriptor.
FileDescriptor openFolderWeCannotRead (int parent, const char* name)
{
    const FileDescriptor held (::openat (parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (! held)
        return FileDescriptor();
    const auto entry = "/proc/self/fd/" + std::to_string (held.get());
    if (::chmod (entry.c_str(), privateFolderMode) != 0)
        return FileDescriptor();
    return FileDescriptor (::openat (held.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Opens the folder just made at `name` (inside `parent`, or a path when the
// parent is AT_FDCWD) without following a symlink there, and sets its mode
// through the descriptor. A umask can only take bits away, but an odd one
// could take the owner's own; the folder is ours, so it gets the mode it must
// have. Whoever else may write the parent (the user's own group may) can put
// a link at the name between the make and the open: the mode is set on the
// folder opened, never through a link, and a link there is refused.
FileDescriptor openMadeFolder (int parent, const char* name)
{
    FileDescriptor folder (::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (! folder)
        return errno == EACCES ? openFolderWeCannotRead (parent, name) : FileDescriptor();
    if (::fchmod (folder.get(), privateFolderMode) != 0)
        return FileDescriptor();
    return folder;
}

// The base and what is missing above it are named by the user's own
// environment; a part created here is created for this user alone.
bool createBase (const juce::File& folder, const FolderMadeHook& afterFolderMade)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! createBase (parent, afterFolderMade))
        return false;

    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), privateFolderMode) == 0)
    {
        if (afterFolderMade)
            afterFolderMade (folder);
        return static_cast<bool> (openMadeFolder (AT_FDCWD, path.toRawUTF8()));
    }
    return errno == EEXIST && folder.isDirectory();
}

// Opens the folder `name` inside `parent` (`folder` is its path, for the
// hook), creating it first when it is missing; a symlink there is refused by
// the open itself.
FileDescriptor openOrCreateFolder (int parent, const char* name, const juce::File& folder,
                                   const FolderMadeHook& afterFolderMade)
{
    if (::mkdirat (parent, name, privateFolderMode) == 0)
    {
        if (afterFolderMade)
            afterFolderMade (folder);
        return openMadeFolder (parent, name);
    }
    if (errno != EEXIST)
        return FileDescriptor();
    return FileDescriptor (::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool isOursAsItMustBe (int folder, bool mustBeOwnerOnly)
{
    struct stat info = {};
    if (::fstat (folder, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const auto mode = info.st_mode & permissionBits;
    // Another user who may write a folder could swap what lies below it. The
    // user's own group may write the folders on the way: the check holds for
    // the descriptors opened here, so only what goes through the last one is
    // sure to stay in the folder checked.
    return mustBeOwnerOnly ? mode == privateFolderMode : (mode & S_IWOTH) == 0;
}
} // namespace

juce::File FolderBelowBase::folder() const
{
    if (base == juce::File())
        return {};
    auto result = base;
    for (const auto& name : names)
        result = result.getChildFile (name);
    return result;
}

FileDescriptor preparePrivateFolder (const FolderBelowBase& place, LastFolderRule rule,
                                     const FolderMadeHook& afterFolderMade)
{
    if (place.base == juce::File() || place.names.isEmpty())
        return FileDescriptor();
    for (const auto& name : place.names)
        if (! isSingleFolderName (name))
            return FileDescriptor();
    if (! createBase (place.base, afterFolderMade))
        return FileDescriptor();

    FileDescriptor current (::open (place.base.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (! current)
        return FileDescriptor();
    auto folder = place.base;
    for (int i = 0; i < place.names.size(); ++i)
    {
        folder = folder.getChildFile (place.names[i]);
        auto next = openOrCreateFolder (current.get(), place.names[i].toRawUTF8(), folder, afterFolderMade);
        const bool isLast = i == place.names.size() - 1;
        if (! next || ! isOursAsItMustBe (next.get(), isLast && rule == LastFolderRule::ownerOnly))
            return FileDescriptor();
        current = std::move (next);
    }
    return current;
}

} // namespace quorelle
