/*
 * Advises Linux to back a buffer with huge pages, over the whole 2 MiB pages inside it.
 */
#include "engine/support/LargeBuffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorelle
{

void preferHugePages (void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t hugePageBytes = std::uintptr_t { 2 } << 20;
    const auto first = reinterpret_cast<std::uintptr_t> (data);
    // Rounds inward: data at 1 MiB, 4 MiB long, gives begin 2 MiB and end 4 MiB, one huge page.
    const auto begin = (first + hugePageBytes - 1) & ~(hugePageBytes - 1);
    const auto end = (first + bytes) & ~(hugePageBytes - 1);
    if (data != nullptr && end > begin)
        madvise (reinterpret_cast<void*> (begin), end - begin, MADV_HUGEPAGE);
#else
    (void) data;
    (void) bytes;
#endif
}

} // namespace quorelle
