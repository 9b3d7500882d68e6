#pragma once

#include <unistd.h>

#include <utility>

namespace quorelle
{

// Owns a POSIX file descriptor and closes it when it goes; -1 holds nothing.
class FileDescriptor
{
public:
    explicit FileDescriptor (int descriptor = -1) noexcept : fd (descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;
    FileDescriptor (FileDescriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    FileDescriptor& operator= (FileDescriptor&& other) noexcept
    {
        std::swap (fd, other.fd);
        return *this;
    }
    int get() const noexcept { return fd; }
    // Hands the descriptor over to the caller, who closes it.
    int release() noexcept { return std::exchange (fd, -1); }
    explicit operator bool() const noexcept { return fd >= 0; }

private:
    int fd;
};

} // namespace quorelle
