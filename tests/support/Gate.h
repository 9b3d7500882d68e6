#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorelle::test
{

// A one-shot gate: threads wait until it is opened. Makes an interleaving of
// threads deterministic.
class Gate
{
public:
    void open()
    {
        const std::lock_guard lock (mutex);
        opened = true;
        changed.notify_all();
    }

    void wait()
    {
        std::unique_lock lock (mutex);
        changed.wait (lock, [this] { return opened; });
    }

    bool waitFor (std::chrono::milliseconds limit)
    {
        std::unique_lock lock (mutex);
        return changed.wait_for (lock, limit, [this] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false; // guarded
};

} // namespace quorelle::test
