#pragma once

// A file's bytes in memory, counting those a reader takes (how far it has read
// tells nothing when a reader looks at the end of a file for its tags).

#include <juce_core/juce_core.h>

#include <algorithm>

namespace quorelle::test
{

class CountingStream final : public juce::MemoryInputStream
{
public:
    explicit CountingStream (const juce::MemoryBlock& bytes) : juce::MemoryInputStream (bytes, false) {}

    int read (void* destination, int maxBytes) override
    {
        const auto got = juce::MemoryInputStream::read (destination, maxBytes);
        taken += std::max (got, 0);
        return got;
    }

    juce::int64 taken = 0;
};

} // namespace quorelle::test
