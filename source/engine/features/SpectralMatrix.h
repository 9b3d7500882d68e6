#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorelle
{

// Leaves the elements a vector grows by uninitialised where std::allocator
// would zero them. The first write to megabytes of fresh memory is slow (a
// page fault per page, slower still on a virtual machine); a matrix whose
// chunks write every element touches its pages inside those chunks, on every
// thread that runs them, instead of on one thread beforehand.
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };

    UninitialisedAllocator() noexcept = default;
    template <typename U>
    UninitialisedAllocator (const UninitialisedAllocator<U>&) noexcept
    {
    }

    template <typename U>
    void construct (U* place) noexcept (std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*> (place)) U;
    }

    template <typename U, typename... Args>
    void construct (U* place, Args&&... args)
    {
        ::new (static_cast<void*> (place)) U (std::forward<Args> (args)...);
    }
};

// Frames x spectrumBins magnitudes, row after row. Sized without being written:
// whoever sizes one writes every element.
using SpectralMatrix = std::vector<float, UninitialisedAllocator<float>>;

} // namespace quorelle
