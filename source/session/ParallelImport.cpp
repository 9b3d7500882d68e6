#include "session/ParallelImport.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace quorelle
{
namespace
{
struct ImportRun
{
    explicit ImportRun (int fileCount) : results (static_cast<std::size_t> (fileCount)),
                                         failures (static_cast<std::size_t> (fileCount)), firstFailure (fileCount) {}

    std::vector<std::optional<Source>> results; // each written by the thread that imported it
    std::vector<std::exception_ptr> failures;
    std::atomic<int> next { 0 };
    std::atomic<int> firstFailure;  // lowest index that failed so far
    std::mutex progressMutex;       // keeps the progress calls in order
    int done = 0;
};

void importUntilDone (ImportRun& run, int count, const ImportOne& importOne, const CancelTest& isCancelled,
                      const std::function<void (int)>& imported)
{
    for (;;)
    {
        const auto index = run.next.fetch_add (1);
        if (index >= count || index > run.firstFailure.load())
            return;
        // A file after one that failed is never needed: sequential import would
        // not have reached it.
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
            while (index < lowest && ! run.firstFailure.compare_exchange_weak (lowest, index)) {}
        }
    }
}
} // namespace

std::vector<Source> importInParallel (int count, const ImportOne& importOne, const CancelTest& isCancelled,
                                      const std::function<void (int)>& imported)
{
    ImportRun run (count);
    const auto hardware = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    const auto threads = std::min (count, hardware);

    std::vector<std::thread> helpers;
    helpers.reserve (static_cast<std::size_t> (std::max (0, threads - 1)));
    for (int i = 1; i < threads; ++i)
    {
        try
        {
            helpers.emplace_back ([&] { importUntilDone (run, count, importOne, isCancelled, imported); });
        }
        catch (const std::system_error&)
        {
            break; // fewer helpers; this thread still imports whatever is left
        }
    }
    importUntilDone (run, count, importOne, isCancelled, imported);
    for (auto& helper : helpers)
        helper.join();

    if (run.firstFailure.load() < count)
        std::rethrow_exception (run.failures[static_cast<std::size_t> (run.firstFailure.load())]);
    std::vector<Source> sources;
    sources.reserve (static_cast<std::size_t> (count));
    for (auto& result : run.results)
        sources.push_back (std::move (*result));
    return sources;
}

} // namespace quorelle
