#pragma once

// What a host pays for one new instance, measured from outside the instance:
// the wall time from construction until it is prepared to play, and the
// resident memory it adds once it sits idle. Each measurement wants a fresh
// process, because a freed instance leaves its pages with the allocator for
// the next one; run the program several times and take the median.

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace quorelle::bench
{

inline double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (::sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Footprint
{
    double createMs = 0.0;
    double growthMegabytes = 0.0;
};

// `create` builds and prepares one instance and keeps it alive; the instance
// then idles through a few rounds of its message loop (its timer, its
// parameters' first messages) before the memory is read.
template <typename Create>
Footprint measureInstance (Create&& create)
{
    const auto before = residentMegabytes();
    const auto start = std::chrono::steady_clock::now();
    create();
    const auto created = std::chrono::steady_clock::now();
    constexpr int idleRoundsMs = 200;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (idleRoundsMs);
    Footprint footprint;
    footprint.createMs = std::chrono::duration<double, std::milli> (created - start).count();
    footprint.growthMegabytes = residentMegabytes() - before;
    return footprint;
}

inline void report (const char* what, const Footprint& footprint)
{
    std::printf ("%s createMs=%.2f residentGrowthMB=%.2f\n", what, footprint.createMs, footprint.growthMegabytes);
}

} // namespace quorelle::bench
