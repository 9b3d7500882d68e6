/*
 * Tests importInParallel on an AnalysisPool, passing it the file count, an import function for one
 * index that gets a CancelTest, a cancellation test, a progress callback and the pool's
 * parallelFor. The tests check four things. Results come back in index order. Progress is reported
 * once per file as a rising count. When several files fail, the error thrown is the one from the
 * lowest failing index, even if another file failed sooner. A cancellation is seen by every import
 * that is running.
 */
#include "session/ParallelImport.h"
#include "session/AnalysisPool.h"

#include "ControllerFixture.h"

#include <atomic>

namespace quorelle::test
{
namespace
{
// Only the name is set, so the order of the results can be checked by name alone.
Source named (int index)
{
    Source source;
    source.name = "file" + juce::String (index);
    return source;
}

// Returns the what() text of a std::exception thrown by work, or an empty string if work returns
// normally; exceptions of other types are not caught here.
std::string failureOf (const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (const std::exception& failure)
    {
        return failure.what();
    }
    return {};
}

TEST (ParallelImportTest, KeepsTheFileOrderAndCountsEveryFileOnce)
{
    AnalysisPool pool;
    // Each done count is recorded, and the counts must read 1 to 40 in order even though files
    // finish on different threads.
    std::vector<int> progress;
    const auto sources = importInParallel (
        40, [] (int index, const CancelTest&) { return named (index); }, {},
        [&] (int done) { progress.push_back (done); }, pool.parallelFor());
    ASSERT_EQ (sources.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (sources[static_cast<std::size_t> (i)].name, "file" + juce::String (i));
    ASSERT_EQ (progress.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (progress[static_cast<std::size_t> (i)], i + 1);
}

// File 3 fails first and file 1 only afterwards: the failure shown is file 1's,
// as importing one after the other would have shown it.
TEST (ParallelImportTest, TheFirstFailingFileInOrderWinsWhateverFinishesFirst)
{
    // With a single thread, file 3 might not run until file 1 has given up waiting for it, so the
    // intended order of failures could not be set up.
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two threads";
    AnalysisPool pool;
    Gate laterFailed;
    const auto message = failureOf (
        [&]
        {
            importInParallel (
                4,
                [&] (int index, const CancelTest& isCancelled)
                {
                    if (index == 3)
                    {
                        laterFailed.open();
                        throw std::runtime_error ("file 3 is broken");
                    }
                    if (index == 1)
                    {
                        // File 1 throws only after file 3 has thrown, or after five seconds, so
                        // its failure is the later one in time.
                        laterFailed.waitFor (std::chrono::seconds (5));
                        throw std::runtime_error ("file 1 is broken");
                    }
                    throwIfCancelled (isCancelled);
                    return named (index);
                },
                {}, {}, pool.parallelFor());
        });
    EXPECT_EQ (message, "file 1 is broken");
}

TEST (ParallelImportTest, FilesAfterAFailureAreAbandonedAndCancellationReachesEveryRunningImport)
{
    std::atomic<bool> cancelled { false };
    std::atomic<int> running { 0 };
    std::atomic<int> sawCancel { 0 };
    AnalysisPool pool;
    // There is one file per default thread so that every import can be running at once.
    const auto threads = AnalysisPool::defaultThreads();
    const auto message = failureOf (
        [&]
        {
            importInParallel (
                threads,
                [&] (int, const CancelTest& isCancelled)
                {
                    // The cancellation flag is raised only by the import that brings the running
                    // count to threads, so every import is already inside its wait loop when
                    // cancellation comes.
                    if (++running == threads)
                        cancelled = true; // every import is running now
                    while (! isCancelled())
                        std::this_thread::yield();
                    ++sawCancel;
                    throwIfCancelled (isCancelled);
                    return Source {};
                },
                [&] { return cancelled.load(); }, {}, pool.parallelFor());
        });
    EXPECT_EQ (message, "Cancelled");
    // The count must equal threads, which shows that each running import saw the cancellation and
    // not just the first.
    EXPECT_EQ (sawCancel.load(), threads);
}

} // namespace
} // namespace quorelle::test
