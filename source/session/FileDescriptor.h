#pragma once

#include <unistd.h>

#include <utility>

namespace quorelle
{

// Owns a POSIX file descriptor and closes it when it goes; -1 holds nothing.
class FileDescriptor
{
public:
    explicit FileDescriptor (int descriptor) : fd (descriptor) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;
    FileDescriptor& operator= (FileDescriptor&& other) noexcept
    {
        std::swap (fd, other.fd);
        return *this;
    }
    int get() const { return fd; }

private:
    int fd;
};

} // namespace quorelle
