#pragma once

#include <cstdint>

namespace quorelle
{

// FFmpeg adds every metadata item it reads while it opens a file to a
// dictionary that it searches from the start for each new key, so the opening
// costs the square of their number, inside the library where no cancel
// reaches: tens of thousands take many seconds. Real files carry tens of
// items, a few hundred at most.
inline constexpr std::uint64_t maxFfmpegMetadataItems = 1024;

// The metadata items a file would give FFmpeg, counted by our own walks over
// its bytes before it is given them. The walks stop as soon as the count is
// past the limit, and so does their work. The bytes FFmpeg would take in from
// tags are held to the file's size, which no file whose tags lie one after
// another can pass: the tags may overlap (FFmpeg reads a tag inside a
// descriptor past the descriptor's end), and a compressed frame takes in what
// it claims to inflate to.
class MetadataItemCount
{
public:
    explicit MetadataItemCount (std::uint64_t fileBytes) : bytesAllowed (fileBytes) {}

    // Both return whether the count is still within its limits.
    bool addItems (std::uint64_t count)
    {
        items += count;
        return withinLimits();
    }

    bool addTagBytes (std::uint64_t count)
    {
        tagBytes += count;
        return withinLimits();
    }

    bool withinLimits() const noexcept { return items <= maxFfmpegMetadataItems && tagBytes <= bytesAllowed; }
    std::uint64_t itemsCounted() const noexcept { return items; }

private:
    std::uint64_t bytesAllowed;
    std::uint64_t items = 0;
    std::uint64_t tagBytes = 0;
};

} // namespace quorelle
