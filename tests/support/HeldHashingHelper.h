#pragma once

#include "engine/support/Sha256.h"
#include "support/Gate.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

namespace quorelle::test
{

// Seams that hold a hashing helper inside its first chunk until the caller
// stops it, and then let it read the chunk: a caller that frees the bytes
// before stopping the helper makes that read a use after free. Lives in the
// process whose helper it holds.
class HeldHashingHelper
{
public:
    static constexpr std::chrono::seconds patience { 30 };

    // `expected` holds the bytes the first chunk must still hold when read.
    explicit HeldHashingHelper (const void* expected)
    {
        seams.beforeHashingChunk = [this, expected] (const void* chunk, std::size_t size)
        {
            if (chunks++ != 0)
                return;
            holding.open();
            if (! stopping.waitFor (patience))
                seen = "the helper was never stopped";
            else
                seen = std::memcmp (chunk, expected, size) == 0 ? "first chunk intact" : "first chunk changed";
        };
        seams.beforeStoppingHelper = [this] { stopping.open(); };
    }

    // Whether the helper is inside its first chunk (within the patience).
    bool waitUntilHolding() { return holding.waitFor (patience); }

    // What the helper saw in its first chunk; read once it has been joined.
    const std::string& verdict() const { return seen; }

    PipelinedSha256Seams seams;

private:
    Gate holding;  // the helper is inside its first chunk
    Gate stopping; // the caller is stopping the helper
    std::atomic<int> chunks { 0 };
    std::string seen; // written by the helper, read once it has been joined
};

} // namespace quorelle::test
