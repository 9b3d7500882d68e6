#pragma once

#include "engine/support/Checks.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorelle
{

// Asks the system to back [data, data + bytes) with huge pages where it can.
// Filling tens of megabytes of fresh memory otherwise costs one page fault per
// 4 KiB, which on virtual machines makes up a large part of an import; call it
// before the memory is first written. Does nothing where huge pages are not
// offered.
void preferHugePages (void* data, std::size_t bytes);

// Reserves room for `count` elements and asks for huge pages for it.
template <typename T>
void reserveLarge (std::vector<T>& values, std::size_t count)
{
    values.reserve (count);
    preferHugePages (values.data(), values.capacity() * sizeof (T));
}

// The first write to megabytes of fresh memory costs the system long enough
// (page faults, on a virtual machine above all) to delay a cancel: these fill
// a vector one mebibyte at a time with a poll of the cancellation test before
// each slice, leaving what assign would.
inline constexpr std::size_t pollSliceBytes = std::size_t { 1 } << 20;

// `count` zeros, as assign (count, T {}) gives, in memory that prefers huge pages.
template <typename T>
void assignZerosLarge (std::vector<T>& values, std::size_t count, const CancelTest& isCancelled)
{
    constexpr std::size_t slice = std::max<std::size_t> (pollSliceBytes / sizeof (T), 1);
    values.clear();
    reserveLarge (values, count);
    while (values.size() < count)
    {
        throwIfCancelled (isCancelled);
        values.resize (std::min (count, values.size() + slice), T {});
    }
}

// A copy of [first, first + count), as assign (first, first + count) gives.
template <typename T>
void assignCopyPolled (std::vector<T>& values, const T* first, std::size_t count, const CancelTest& isCancelled)
{
    constexpr std::size_t slice = std::max<std::size_t> (pollSliceBytes / sizeof (T), 1);
    values.clear();
    values.reserve (count);
    for (std::size_t done = 0; done < count;)
    {
        throwIfCancelled (isCancelled);
        const auto n = std::min (count - done, slice);
        values.insert (values.end(), first + done, first + done + n);
        done += n;
    }
}

} // namespace quorelle
