#include "session/PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quorelle
{
namespace
{
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t permissionBits = 07777;
} // namespace

bool createFoldersPrivately (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! createFoldersPrivately (parent))
        return false;

    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), privateFolderMode) == 0)
        // A umask can only take bits away, but an odd one could take the
        // owner's own; the folder is ours, so set the mode it must have.
        return ::chmod (path.toRawUTF8(), privateFolderMode) == 0;
    return errno == EEXIST && folder.isDirectory();
}

bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & permissionBits) == privateFolderMode;
}

} // namespace quorelle
