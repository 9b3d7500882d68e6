/*
 * Removes stale drag files and stray links from the cache folder. Names are matched by shape only,
 * so files of every result are considered, not just the current one's. Each name is checked before
 * any stat, and every lookup goes through the folder's descriptor without following links.
 */
#include "session/DragCacheSweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

namespace quorelle
{
namespace
{
constexpr std::string_view prefix = "Quorelle_";
constexpr std::string_view extension = ".mid";
constexpr std::size_t idDigits = 24;

bool isLowerHex (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool hasDragCacheShape (std::string_view name)
{
    // The strict comparison demands a non-empty suffix between the id and ".mid": "Quorelle_" plus
    // 24 digits plus ".mid" is 37 bytes and is rejected.
    if (name.size() <= prefix.size() + idDigits + extension.size() || name.substr (0, prefix.size()) != prefix
        || name.substr (name.size() - extension.size()) != extension)
        return false;
    const auto id = name.substr (prefix.size(), idDigits);
    for (const char c : id)
        if (! isLowerHex (c))
            return false;
    const auto suffix = name.substr (prefix.size() + idDigits,
                                     name.size() - extension.size() - prefix.size() - idDigits);
    return suffix == "_All" || suffix == "_1" || suffix == "_2" || suffix == "_3";
}

struct DirectoryCloser
{
    void operator() (DIR* directory) const noexcept { ::closedir (directory); }
};
} // namespace

bool isDragCacheFileName (const juce::String& fileName)
{
    const auto utf8 = fileName.toStdString();
    return hasDragCacheShape (utf8);
}

void sweepDragCache (int folder, std::time_t now)
{
    // The listing gets a descriptor of its own on the same folder ("." in it),
    // with its own read position, which fdopendir then owns.
    const int listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    // Once fdopendir succeeds it owns listing, and the deleter's closedir closes it; when it
    // fails, listing is still ours and is closed by hand.
    std::unique_ptr<DIR, DirectoryCloser> directory (::fdopendir (listing));
    if (directory == nullptr)
    {
        ::close (listing);
        return;
    }

    while (const auto* entry = ::readdir (directory.get()))
    {
        if (! hasDragCacheShape (entry->d_name))
            continue;
        struct stat info {};
        // The name is looked up relative to the descriptor, so the entry is the one in the folder
        // as checked; an entry gone since the listing is skipped.
        if (::fstatat (folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Only regular files age out: a file last changed 8 days (691200 s) before now exceeds
        // 604800 and is deleted.
        const bool expired = S_ISREG (info.st_mode) && now - info.st_mtime > dragCacheKeepSeconds;
        if (S_ISLNK (info.st_mode) || expired)
            ::unlinkat (folder, entry->d_name, 0);
    }
}

} // namespace quorelle
