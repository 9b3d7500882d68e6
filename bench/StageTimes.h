#pragma once

// Times the steps of one benchmark iteration and reports each step's mean
// in milliseconds as a counter named "<step>_ms".

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace quorelle::bench
{

class StageTimes
{
public:
    // Starts the first step of an iteration.
    void start() { last = Clock::now(); }

    // Ends the step just run, naming it, and starts the next.
    void lap (const std::string& step)
    {
        const auto now = Clock::now();
        totals[step] += std::chrono::duration<double, std::milli> (now - last).count();
        last = now;
    }

    void report (benchmark::State& run) const
    {
        const auto n = static_cast<double> (run.iterations());
        for (const auto& [step, total] : totals)
            run.counters[step + "_ms"] = total / n;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    std::map<std::string, double> totals;
};

} // namespace quorelle::bench
