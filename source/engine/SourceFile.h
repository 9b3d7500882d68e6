#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quorelle
{

inline constexpr std::int64_t maxSourceBytes = 268435456; // 256 MiB

inline const char* const cannotOpenSourceMessage = "Cannot open source.";

// All bytes of the file, read once. Throws "Cannot open source." when the file
// cannot be opened, a read fails, or fewer or more bytes arrive than the file
// holds (it changed while being read): never a silent prefix.
juce::MemoryBlock readSourceFile (const juce::File& file);

// Content hash of a source: SHA-256 as 64 lower-case hex digits.
juce::String contentHash (const void* data, std::size_t size);
juce::String contentHash (const juce::MemoryBlock& bytes);

// The same hash streamed from the file, with the same refusals as readSourceFile;
// used where the bytes themselves are not needed (relink, restore).
juce::String contentHash (const juce::File& file);

} // namespace quorelle
