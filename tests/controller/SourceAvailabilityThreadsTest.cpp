#include "session/SourceAvailability.h"

#include "engine/support/SourceFile.h"
#include "support/ScratchFolder.h"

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
// Eight files, so that a machine with several cores starts several helpers:
// even ones present and unchanged, odd ones changed since they were saved or gone.
constexpr int checkedFiles = 8;

// Checks the eight files with helpers of which only the first `startable` can
// be started (the next start throws as std::thread does at a thread limit) and
// describes the outcome: each file's availability and how many starts failed.
std::string availabilityWhenHelpersRunOutAfter (int startable)
{
    const ScratchFolder folder;
    SessionState state;
    for (int i = 0; i < checkedFiles; ++i)
    {
        const auto bytes = "source " + std::to_string (i);
        const auto file = folder.write ("source" + juce::String (i) + ".mid", Bytes (bytes.begin(), bytes.end()));
        Source source;
        source.path = file.getFullPathName();
        source.hash = contentHash (bytes.data(), bytes.size());
        if (i % 4 == 1)
            source.hash = contentHash ("other", 5);
        if (i % 4 == 3)
            file.deleteFile();
        state.sources.push_back (source);
    }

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
    markSourceAvailability ({ &state }, {}, startHelper);

    std::string answers;
    for (const auto& source : state.sources)
        answers += source.available ? '1' : '0';
    return "available " + answers + (state.sourcesAvailable ? " all" : " not all") + ", refused " +
           std::to_string (refused.load());
}

// Each case runs in a child process: a helper that could not be started once
// ended the whole process (a vector of running threads destroyed), which here
// shows as a child killed by a signal rather than the end of every test.
TEST (SourceAvailabilityThreads, AHelperThatCannotStartLeavesTheChecksToTheThreadsRunning)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto threads = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    if (threads < 2)
        GTEST_SKIP() << "one hardware thread: no helper is ever started";

    for (const int startable : { 0, 1, 3 })
    {
        if (startable + 1 >= std::min (threads, checkedFiles))
            continue; // this machine never asks for that many helpers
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
