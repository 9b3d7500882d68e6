#pragma once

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

} // namespace quorelle
