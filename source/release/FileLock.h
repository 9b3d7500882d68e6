#pragma once

#include <optional>

namespace miravolteks::release
{

// An exclusive flock on a lock file, held until this object goes. flock
// belongs to the open file, not the process: two plug-in instances in one host
// exclude each other, and closing some other descriptor of the file keeps it.
class FileLock
{
public:
    explicit FileLock (int lockedDescriptor) noexcept : descriptor (lockedDescriptor) {}
    ~FileLock();

    FileLock (FileLock&& other) noexcept;
    FileLock& operator= (FileLock&& other) noexcept;
    FileLock (const FileLock&) = delete;
    FileLock& operator= (const FileLock&) = delete;

private:
    int descriptor;
};

// Opens (or creates, 0600) the file `name` in the folder of the descriptor
// (a folder as checked, SupportFolder.h) without following a link, refuses
// anything but a regular file and locks it without waiting. Nothing when any
// step fails. Allocates nothing, so a forked child may call it.
std::optional<FileLock> acquireLock (int folder, const char* name) noexcept;

} // namespace miravolteks::release
