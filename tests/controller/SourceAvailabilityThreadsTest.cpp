#include "session/SourceAvailability.h"

#include "support/CheckedSourceFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace quorelle::test
{
namespace
{
// Eight files, checked on eight threads whatever the machine has, so that
// seven helpers are asked for even on one core: even ones present and
// unchanged, odd ones changed since they were saved or gone.
constexpr int checkedFiles = 8;

// Checks the eight files with helpers of which only the first `startable` can
// be started (the next start throws as std::thread does at a thread limit) and
// describes the outcome: each file's availability and how many starts failed.
std::string availabilityWhenHelpersRunOutAfter (int startable)
{
    const ScratchFolder folder;
    auto state = checkedSourceFiles (folder, checkedFiles);

    std::atomic<int> started { 0 };
    std::atomic<int> refused { 0 };
    const StartHelperThread startHelper = [&] (std::function<void()> work)
    {
        if (started == startable)
        {
            ++refused;
            throw std::system_error (EAGAIN, std::generic_category(), "no thread to start");
        }
        ++started;
        return std::thread (std::move (work));
    };
    markSourceAvailability ({ &state }, {}, startHelper, checkedFiles);

    return availabilityText (state) + ", refused " + std::to_string (refused.load());
}

// Each case runs in a child process: a helper that could not be started once
// ended the whole process (a vector of running threads destroyed), which here
// shows as a child killed by a signal rather than the end of every test.
TEST (SourceAvailabilityThreads, AHelperThatCannotStartLeavesTheChecksToTheThreadsRunning)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    for (const int startable : { 0, 1, 3, 6 })
    {
        EXPECT_EXIT (
            {
                std::fprintf (stderr, "%s\n", availabilityWhenHelpersRunOutAfter (startable).c_str());
                std::fflush (stderr);
                std::_Exit (0);
            },
            ::testing::ExitedWithCode (0), "available 10101010 not all, refused 1\n")
            << startable << " helpers started before the limit";
    }
}
} // namespace
} // namespace quorelle::test
