// The shared helper threads: starts that fail mean fewer helpers, a helper's
// failure reaches the caller, and no helper outlives the call that started it.

#include "engine/support/HelperThreads.h"
#include "support/Gate.h"
#include "support/InChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quorelle::test
{
namespace
{
constexpr auto patience = std::chrono::seconds (30);

// Starts the first `startable` helpers and refuses the rest with `refusal`.
template <typename Refusal>
StartThread startingOnly (int startable, std::atomic<int>& attempts, Refusal refusal)
{
    return [startable, &attempts, refusal] (std::function<void()> work)
    {
        if (attempts++ >= startable)
            throw refusal;
        return std::thread (std::move (work));
    };
}

TEST (HelperThreads, AStartThatFailsEndsTheStartingWithTheHelpersThatRun)
{
    const std::system_error noThread (EAGAIN, std::generic_category(), "no thread");
    const std::bad_alloc noMemory;
    for (const int startable : { 0, 2 })
        for (const bool memory : { false, true })
        {
            SCOPED_TRACE (std::to_string (startable) + (memory ? " bad_alloc" : " system_error"));
            std::atomic<int> attempts { 0 };
            std::atomic<int> ran { 0 };
            HelperThreads helpers (memory ? startingOnly (startable, attempts, noMemory)
                                          : startingOnly (startable, attempts, noThread));
            EXPECT_EQ (helpers.start (5, [&ran] { ++ran; }), static_cast<std::size_t> (startable));
            EXPECT_EQ (helpers.size(), static_cast<std::size_t> (startable));
            helpers.join();
            EXPECT_EQ (ran.load(), startable);
            EXPECT_EQ (attempts.load(), startable + 1); // nothing is tried after the first refusal
        }
}

// In a child process: a failure that left a helper's thread would end the process.
TEST (HelperThreads, JoinRethrowsTheFailureOfAHelperOnceAllHaveEnded)
{
    const auto outcome = runInChildProcess (
        []
        {
            HelperThreads helpers;
            std::atomic<int> started { 0 };
            std::atomic<int> ended { 0 };
            const auto count = helpers.start (3,
                                              [&]
                                              {
                                                  if (started++ == 0)
                                                      throw std::runtime_error ("helper failed");
                                                  ++ended;
                                              });
            std::string failure = "none";
            try
            {
                helpers.join();
            }
            catch (const std::runtime_error& error)
            {
                failure = error.what();
            }
            std::string again = "none";
            try
            {
                helpers.join(); // handed over once
            }
            catch (const std::exception& error)
            {
                again = error.what();
            }
            return "started " + std::to_string (count) + ", failure " + failure + ", ended " +
                   std::to_string (ended.load()) + ", left " + std::to_string (helpers.size()) + ", again " + again;
        });
    EXPECT_EQ (outcome.describe(), "exited normally: started 3, failure helper failed, ended 2, left 0, again none");
}

// A caller that throws while its helper still runs: the helper ends before the
// exception leaves, so what it reads on the caller's stack is still there. In
// a child process: a helper left joinable would end the process.
TEST (HelperThreads, ACallerThatThrowsWaitsForItsHelpers)
{
    const auto outcome = runInChildProcess (
        []
        {
            const auto caller = std::this_thread::get_id();
            Gate callerThrowing;
            std::string helperRead;
            try
            {
                const std::string onTheCallersStack = "read by the helper";
                runOnThreads (2,
                              [&]
                              {
                                  if (std::this_thread::get_id() == caller)
                                  {
                                      callerThrowing.open();
                                      throw std::runtime_error ("caller failed");
                                  }
                                  if (callerThrowing.waitFor (patience))
                                      helperRead = onTheCallersStack;
                              });
            }
            catch (const std::runtime_error& error)
            {
                return std::string (error.what()) + ", the helper read: " + helperRead;
            }
            return std::string ("no failure");
        });
    EXPECT_EQ (outcome.describe(), "exited normally: caller failed, the helper read: read by the helper");
}
} // namespace
} // namespace quorelle::test
