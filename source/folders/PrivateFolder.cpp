#include "folders/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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

// The process's umask, which only /proc tells without changing it (and
// changing it would race the host's other threads); none when it cannot be
// read, which allows every bit the make asked for.
mode_t currentUmask()
{
    char text[4096];
    const FileDescriptor status (::open ("/proc/self/status", O_RDONLY | O_CLOEXEC));
    const auto got = status ? ::read (status.get(), text, sizeof (text) - 1) : -1;
    if (got <= 0)
        return 0;
    text[got] = '\0';
    const char* line = std::strstr (text, "\nUmask:");
    if (line == nullptr)
        return 0;
    return static_cast<mode_t> (std::strtoul (line + std::strlen ("\nUmask:"), nullptr, 8)) & 0777;
}

// Whoever else may write the parent (the user's own group may) can, between
// the make and the open, put a link at the name or rename onto it another of
// the user's folders from the same parent, which needs no right on the folder
// moved. The folder this call made holds nothing and has exactly the mode
// the make asked for under the umask, with the setgid bit of a setgid parent,
// which a folder made there takes. Anything else is not ours to change.
bool mayBeTheFolderMade (const struct stat& info, mode_t parentMode)
{
    const auto madeMode = (privateFolderMode & ~currentUmask()) | (parentMode & S_ISGID);
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & permissionBits) == madeMode;
}

bool holdsNothing (int folder)
{
    const auto listed = ::fcntl (folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return false;
    DIR* entries = ::fdopendir (listed);
    if (entries == nullptr)
    {
        ::close (listed);
        return false;
    }
    bool empty = true;
    while (const auto* entry = ::readdir (entries))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            empty = false;
    ::closedir (entries);
    return empty;
}

// Opening a folder for reading needs its read bit, which an odd umask takes
// from its owner too. A descriptor of the path alone needs no right on the
// folder, and its entry in /proc/self/fd leads to the folder it holds, not to
// a name: the mode is set there, and the folder opened from that descriptor.
// Whether it holds anything shows only once it can be read: a folder that
// does gets its mode back.
FileDescriptor openFolderWeCannotRead (int parent, const char* name, mode_t parentMode)
{
    const FileDescriptor held (::openat (parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    if (! held || ::fstat (held.get(), &info) != 0 || ! mayBeTheFolderMade (info, parentMode))
        return FileDescriptor();
    const auto entry = "/proc/self/fd/" + std::to_string (held.get());
    if (::chmod (entry.c_str(), privateFolderMode) != 0)
        return FileDescriptor();
    FileDescriptor folder (::openat (held.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder && holdsNothing (folder.get()))
        return folder;
    ::chmod (entry.c_str(), info.st_mode & permissionBits);
    return FileDescriptor();
}

// Opens the folder just made at `name` inside `parent` without following a
// symlink there, and sets its mode through the descriptor. A umask can only
// take bits away, but an odd one could take the owner's own; the folder is
// ours, so it gets the mode it must have. The mode is set only on a folder
// that may be the one made: never through a link, which the open refuses, and
// never on another folder renamed into its place. `parentMode` is the mode of
// the folder it was made in.
FileDescriptor openMadeFolder (int parent, const char* name, mode_t parentMode)
{
    FileDescriptor folder (::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (! folder)
        return errno == EACCES ? openFolderWeCannotRead (parent, name, parentMode) : FileDescriptor();
    struct stat info = {};
    if (::fstat (folder.get(), &info) != 0 || ! mayBeTheFolderMade (info, parentMode) || ! holdsNothing (folder.get()))
        return FileDescriptor();
    if (::fchmod (folder.get(), privateFolderMode) != 0)
        return FileDescriptor();
    return folder;
}

mode_t modeOf (int folder)
{
    struct stat info = {};
    return ::fstat (folder, &info) == 0 ? info.st_mode : 0;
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

    const FileDescriptor above (::open (parent.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (! above)
        return false;
    if (::mkdirat (above.get(), folder.getFileName().toRawUTF8(), privateFolderMode) == 0)
    {
        if (afterFolderMade)
            afterFolderMade (folder);
        return static_cast<bool> (openMadeFolder (above.get(), folder.getFileName().toRawUTF8(), modeOf (above.get())));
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
        return openMadeFolder (parent, name, modeOf (parent));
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
