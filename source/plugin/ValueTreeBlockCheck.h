#pragma once

#include <cstddef>

// Host state is outside input, and JUCE's binary value-tree reader trusts every
// count it finds: a few dozen hostile bytes can keep it busy for minutes or make
// it allocate gigabytes, and a name that is not well-formed UTF-8 comes back from
// its writer without a terminator. This walks the same binary form with bounds
// first: every string terminated inside the block and well-formed UTF-8, every
// count non-negative and no larger than the bytes left, at most maxValueTreeNodes
// trees and values, nested at most maxValueTreeDepth deep. Only a block that
// passes is handed to the reader.
inline constexpr int maxValueTreeNodes = 4096;
inline constexpr int maxValueTreeDepth = 32;

bool isBoundedValueTreeBlock (const void* data, std::size_t size);
