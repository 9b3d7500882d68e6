#include "folders/FolderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace quorelle
{
namespace
{
constexpr mode_t ownerOnlyFileMode = 0600;
// What JUCE's own file streams create a file with, before the umask.
constexpr mode_t umaskedFileMode = 0644;
constexpr int temporaryNameAttempts = 16;

juce::String temporaryNameFor (const juce::String& name)
{
    // Only the name's uniqueness matters: the exclusive create refuses a
    // name that is taken, and a new one is drawn.
    thread_local std::random_device entropy;
    const int dot = name.lastIndexOfChar ('.');
    const auto stem = dot < 0 ? name : name.substring (0, dot);
    const auto extension = dot < 0 ? juce::String() : name.substring (dot);
    return stem + "_temp" + juce::String::toHexString (static_cast<int> (entropy())).paddedLeft ('0', 8) + extension;
}

// A new, empty temporary file in the folder, or -1.
int createTemporaryFile (int folder, const juce::String& name, ReplacementAccess access, juce::String& temporaryName)
{
    const auto mode = access == ReplacementAccess::ownerOnly ? ownerOnlyFileMode : umaskedFileMode;
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt)
    {
        temporaryName = temporaryNameFor (name);
        const int file =
            ::openat (folder, temporaryName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file >= 0)
        {
            // The umask can only take bits away, and an odd one could take
            // the owner's own: a take must be readable by its owner.
            if (access == ReplacementAccess::ownerOnly && ::fchmod (file, ownerOnlyFileMode) != 0)
            {
                ::close (file);
                ::unlinkat (folder, temporaryName.toRawUTF8(), 0);
                return -1;
            }
            return file;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool writeWhole (int file, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    std::size_t done = 0;
    while (done < size)
    {
        const auto count = ::write (file, bytes + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t> (count);
    }
    return true;
}
} // namespace

ReplacementOutcome replaceFileIn (int folder, const juce::String& name, const void* data, std::size_t size,
                                  ReplacementAccess access)
{
    juce::String temporaryName;
    FileDescriptor file (createTemporaryFile (folder, name, access, temporaryName));
    if (! file)
        return ReplacementOutcome::cannotOpen;

    auto outcome = ReplacementOutcome::replaced;
    if (! writeWhole (file.get(), data, size))
        outcome = ReplacementOutcome::writeFailed;
    else if (::fsync (file.get()) != 0)
        outcome = ReplacementOutcome::flushFailed;
    // A close can report a write the file system deferred.
    else if (::close (file.release()) != 0)
        outcome = ReplacementOutcome::flushFailed;
    else if (::renameat (folder, temporaryName.toRawUTF8(), folder, name.toRawUTF8()) != 0)
        outcome = ReplacementOutcome::renameFailed;
    else
        return syncFolder (folder) ? ReplacementOutcome::replaced : ReplacementOutcome::folderSyncFailed;

    ::unlinkat (folder, temporaryName.toRawUTF8(), 0);
    return outcome;
}

FileDescriptor openFileIn (int folder, const juce::String& name)
{
    return FileDescriptor (
        ::openat (folder, name.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

bool syncFolder (int folder)
{
    return ::fsync (folder) == 0 || errno == EINVAL;
}

} // namespace quorelle
