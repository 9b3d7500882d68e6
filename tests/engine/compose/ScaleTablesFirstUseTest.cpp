// The scale table is built on its first use. This test is the only one in its
// program, so that first use is the one made here, by eight threads released
// at the same moment; the thread tree runs it under ThreadSanitizer.

#include "engine/compose/ScaleTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quorelle
{
namespace
{
constexpr int threadCount = 8;
constexpr int scaleValues = 10; // Auto and the nine forced scales

struct Seen
{
    std::vector<std::vector<int>> intervals;
    std::vector<bool> tones; // per scale, per interval 0..11
};

TEST (ScaleTablesFirstUse, ManyThreadsAtOnceReadTheSameTable)
{
    std::atomic<int> waiting { threadCount };
    std::vector<Seen> seen (threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back (
            [&waiting, &seen, t]
            {
                // No thread reads the table before every thread is ready to.
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                auto& mine = seen[static_cast<std::size_t> (t)];
                // Half the threads start with a forced scale, half with the
                // fallback, so both ways in meet the table unbuilt.
                for (int step = 0; step < scaleValues; ++step)
                {
                    const int scale = (step + t * 5) % scaleValues;
                    mine.intervals.push_back (scaleIntervals (scale));
                    for (int interval = 0; interval < 12; ++interval)
                        mine.tones.push_back (isScaleTone (interval, scale));
                }
            });
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < threadCount; ++t)
    {
        const auto& mine = seen[static_cast<std::size_t> (t)];
        ASSERT_EQ (mine.intervals.size(), static_cast<std::size_t> (scaleValues)) << "thread " << t;
        for (int step = 0; step < scaleValues; ++step)
        {
            const int scale = (step + t * 5) % scaleValues;
            EXPECT_EQ (mine.intervals[static_cast<std::size_t> (step)], scaleIntervals (scale))
                << "thread " << t << " scale " << scale;
            for (int interval = 0; interval < 12; ++interval)
                EXPECT_EQ (mine.tones[static_cast<std::size_t> (step * 12 + interval)], isScaleTone (interval, scale))
                    << "thread " << t << " scale " << scale << " interval " << interval;
        }
    }
    // Auto's fallback is the natural minor list; Major has seven tones.
    EXPECT_EQ (scaleIntervals (0), (std::vector<int> { 0, 2, 3, 5, 7, 8, 10 }));
    EXPECT_EQ (scaleIntervals (1).size(), 7u);
}
} // namespace
} // namespace quorelle
