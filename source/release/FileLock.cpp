#include "release/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace miravolteks::release
{

FileLock::~FileLock()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

FileLock::FileLock (FileLock&& other) noexcept : descriptor (std::exchange (other.descriptor, -1)) {}

FileLock& FileLock::operator= (FileLock&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = std::exchange (other.descriptor, -1);
    }
    return *this;
}

std::optional<FileLock> acquireLock (int folder, const char* name) noexcept
{
    // O_CLOEXEC: a browser started from this process must not inherit the
    // descriptor, or it would hold the lock for as long as it runs.
    const int descriptor = ::openat (folder, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::nullopt;

    struct stat status
    {
    };
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode) ||
        ::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (descriptor);
        return std::nullopt;
    }
    return FileLock (descriptor);
}

} // namespace miravolteks::release
