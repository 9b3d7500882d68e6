#pragma once

#include <juce_core/juce_core.h>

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

// Opens (or creates, 0600) the file without following a link, refuses anything
// but a regular file and locks it without waiting. Nothing when any step fails.
std::optional<FileLock> acquireLock (const juce::File& file);

// The same for a path already in the file system's encoding. Allocates
// nothing, so a forked child may call it.
std::optional<FileLock> acquireLockAt (const char* path) noexcept;

} // namespace miravolteks::release
