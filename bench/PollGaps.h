#pragma once

// The times at which a stage polls its cancellation test, and the largest
// stretch between two of them: a cancel waits at most that long. Kept in wall
// time, which a busy machine stretches, and in the thread's own CPU time, the
// work between polls.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace quorelle::bench
{

struct PollTime
{
    double wallMs = 0.0;
    double cpuMs = 0.0;
};

inline PollTime pollTimeNow()
{
    timespec cpu {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return { std::chrono::duration<double, std::milli> (wall).count(),
             static_cast<double> (cpu.tv_sec) * 1e3 + static_cast<double> (cpu.tv_nsec) * 1e-6 };
}

// Raises the two largest gaps by the stretches between consecutive `times`.
inline void widenLargestGaps (const std::vector<PollTime>& times, double& largestWallMs, double& largestCpuMs)
{
    for (std::size_t i = 1; i < times.size(); ++i)
    {
        largestWallMs = std::max (largestWallMs, times[i].wallMs - times[i - 1].wallMs);
        largestCpuMs = std::max (largestCpuMs, times[i].cpuMs - times[i - 1].cpuMs);
    }
}

} // namespace quorelle::bench
