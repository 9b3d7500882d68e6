#include "folders/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The base and what is missing above it are named by the user's own
// environment; a part created here is created for this user alone.
bool createBase (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! createBase (parent))
        return false;

    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), privateFolderMode) == 0)
        // A umask can only take bits away, but an odd one could take the
        // owner's own; the folder is ours, so set the mode it must have.
        return ::chmod (path.toRawUTF8(), privateFolderMode) == 0;
    return errno == EEXIST && folder.isDirectory();
}

// Opens the folder `name` inside `parent`, creating it first when it is
// missing; a symlink there is refused by the open itself.
int openOrCreateFolder (int parent, const char* name)
{
    if (::mkdirat (parent, name, privateFolderMode) == 0)
    {
        // As for the base: the umask must not decide the mode of a folder of
        // ours, and one that took the owner's own bits would keep us out.
        // The parent is the user's base or a folder of ours that other users
        // may not write, so the name is still the folder just made; the open
        // below refuses it if it is not.
        if (::fchmodat (parent, name, privateFolderMode, 0) != 0)
            return -1;
    }
    else if (errno != EEXIST)
        return -1;
    return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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

FileDescriptor preparePrivateFolder (const FolderBelowBase& place, LastFolderRule rule)
{
    if (place.base == juce::File() || place.names.isEmpty())
        return FileDescriptor();
    for (const auto& name : place.names)
        if (! isSingleFolderName (name))
            return FileDescriptor();
    if (! createBase (place.base))
        return FileDescriptor();

    FileDescriptor current (::open (place.base.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (! current)
        return FileDescriptor();
    for (int i = 0; i < place.names.size(); ++i)
    {
        FileDescriptor next (openOrCreateFolder (current.get(), place.names[i].toRawUTF8()));
        const bool isLast = i == place.names.size() - 1;
        if (! next || ! isOursAsItMustBe (next.get(), isLast && rule == LastFolderRule::ownerOnly))
            return FileDescriptor();
        current = std::move (next);
    }
    return current;
}

} // namespace quorelle
