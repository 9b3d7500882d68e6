#pragma once

// Refuses one allocation on a chosen thread: the global operator new is
// replaced in every form for this test program, and on a thread that asked
// for it the allocation after the next `allowed` ones throws std::bad_alloc,
// as a full address space or a memory limit would. Other threads and later
// allocations are untouched.

#include <chrono>

namespace quorelle::test
{

// False where the program keeps the runtime's own operator new (under
// ThreadSanitizer): nothing is ever refused there.
#if QUORELLE_KEEP_OPERATOR_NEW
inline constexpr bool allocationsCanBeRefused = false;
#else
inline constexpr bool allocationsCanBeRefused = true;
#endif

// On the calling thread: let `allowed` more allocations through, refuse the one after.
void refuseAllocationAfter (int allowed);

// Allocations refused so far, on every thread.
int refusedAllocations();

// Waits until at least `count` allocations have been refused; false when
// `limit` passed first.
bool waitForRefusedAllocations (int count, std::chrono::seconds limit);

} // namespace quorelle::test
