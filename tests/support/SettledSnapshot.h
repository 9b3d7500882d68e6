#pragma once

#include "session/SessionController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace quorelle::test
{

// Waits until `controller` is idle past `revision`, for at most `deadline`;
// past it the test fails with the controller's status.
inline SessionSnapshot settledSnapshotAfter (const SessionController& controller, std::uint64_t revision,
                                             std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        auto taken = controller.snapshot();
        if (! taken.busy && taken.revision > revision)
            return taken;
        if (std::chrono::steady_clock::now() > until)
        {
            ADD_FAILURE() << "the controller did not settle: " << taken.status;
            return taken;
        }
        std::this_thread::yield();
    }
}

} // namespace quorelle::test
