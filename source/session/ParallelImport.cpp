/*
 * Runs the per-file imports through forEachChunk and reproduces the outcome of a sequential
 * import. Each worker writes only its own slot in ImportRun's result and failure vectors. The
 * shared atomic firstFailure holds the lowest failing index: later files are skipped before they
 * start, and running ones are stopped through their cancel test. After every chunk returns, the
 * lowest failure is rethrown; otherwise the results are moved out in index order.
 */
#include "session/ParallelImport.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace quorelle
{
namespace
{
struct ImportRun
{
    // firstFailure starts at fileCount, one past the last index, which stands for "no failure
    // yet"; importInParallel tests `< count` for exactly that.
    explicit ImportRun (int fileCount)
        : results (static_cast<std::size_t> (fileCount)), failures (static_cast<std::size_t> (fileCount)),
          firstFailure (fileCount)
    {
    }

    std::vector<std::optional<Source>> results; // each written by the thread that imported it
    std::vector<std::exception_ptr> failures;
    std::atomic<int> firstFailure; // lowest index that failed so far
    std::mutex progressMutex;      // keeps the progress calls in order
    int done = 0;
};

void importOneFile (ImportRun& run, int index, const ImportOne& importOne, const CancelTest& isCancelled,
                    const std::function<void (int)>& imported)
{
    // A file after one that failed is never needed: sequential import would
    // not have reached it.
    if (index > run.firstFailure.load())
        return;
    // The test reads firstFailure on every call, so a file that is already running stops as soon
    // as any earlier file fails, not only when it starts.
    const CancelTest test = [&run, &isCancelled, index]
    { return run.firstFailure.load() < index || (isCancelled && isCancelled()); };
    try
    {
        run.results[static_cast<std::size_t> (index)] = importOne (index, test);
        const std::lock_guard lock (run.progressMutex);
        if (imported)
            imported (++run.done);
    }
    catch (...)
    {
        run.failures[static_cast<std::size_t> (index)] = std::current_exception();
        auto lowest = run.firstFailure.load();
        // The index is lowered only while it is below the stored one. A failed compare_exchange
        // reloads lowest, so failures at 3 and 5 leave 3 whatever their order.
        while (index < lowest && ! run.firstFailure.compare_exchange_weak (lowest, index))
        {
        }
    }
}
} // namespace

std::vector<Source> importInParallel (int count, const ImportOne& importOne, const CancelTest& isCancelled,
                                      const std::function<void (int)>& imported, const ParallelFor& parallel)
{
    ImportRun run (count);
    forEachChunk (parallel, count, [&] (int index) { importOneFile (run, index, importOne, isCancelled, imported); });

    if (run.firstFailure.load() < count)
        std::rethrow_exception (run.failures[static_cast<std::size_t> (run.firstFailure.load())]);
    std::vector<Source> sources;
    sources.reserve (static_cast<std::size_t> (count));
    // With no failure recorded, each index that ran stored a Source in its slot, and these are
    // moved out in file order.
    for (auto& result : run.results)
        sources.push_back (std::move (*result));
    return sources;
}

} // namespace quorelle
