#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorelle
{

// Starts a thread running `work`. Throws a std::exception when the system has
// no thread to give (std::system_error at a thread or address-space limit,
// std::bad_alloc when even the thread's bookkeeping cannot be had). Tests hand
// in starters of their own to refuse, hold or count the starts.
using StartThread = std::function<std::thread (std::function<void()> work)>;

// One thread per hardware thread, at least one.
unsigned hardwareThreads();

// Helper threads for work that the calling thread could do alone, so that a
// helper the system refuses means fewer helpers, never a failure:
// - a start that throws any std::exception ends the starting, and the caller
//   goes on with the helpers it has (none: the caller does everything);
// - whatever a helper's work throws is caught on the helper and kept, and
//   `join` rethrows the first one on the caller's thread;
// - the destructor joins every helper still running, so a caller that throws
//   while helpers run never leaves a joinable thread behind, and memory the
//   helpers read must simply be declared before the HelperThreads.
class HelperThreads
{
public:
    // An empty starter starts a std::thread.
    explicit HelperThreads (StartThread startThread = {});
    ~HelperThreads();
    HelperThreads (const HelperThreads&) = delete;
    HelperThreads& operator= (const HelperThreads&) = delete;

    // Starts up to `count` more helpers, each running its own copy of `work`;
    // returns how many started.
    std::size_t start (std::size_t count, const std::function<void()>& work);

    // The helpers started and not yet joined.
    std::size_t size() const { return threads.size(); }

    // Waits for every helper, then rethrows the first failure of a helper's work.
    void join();

private:
    void joinAll() noexcept;

    StartThread starter;
    std::vector<std::thread> threads; // the owner's thread only
    std::mutex failureMutex;
    std::exception_ptr failure; // guarded by failureMutex: helpers write the first, join reads
};

// Runs `work` on the calling thread and on up to threads - 1 helpers at once,
// returning once all have ended; `work` shares its job out itself (a counter of
// items, say). The caller's own failure passes through once the helpers have
// ended; otherwise the first failure of a helper is rethrown.
void runOnThreads (std::size_t threads, const std::function<void()>& work, const StartThread& startThread = {});

} // namespace quorelle
