#include "session/AnalysisPool.h"
#include "session/ParallelImport.h"

#include "ControllerFixture.h"
#include "support/AudioFixtures.h"
#include "support/SourceBits.h"

#include "engine/import/SourceImport.h"

#include <atomic>
#include <set>

namespace quorelle::test
{
namespace
{
// Holds every thread that arrives until `count` have arrived: proves that
// many chunks run at once.
class Meeting
{
public:
    explicit Meeting (int expected) : count (expected) {}

    void arrive()
    {
        std::unique_lock lock (mutex);
        if (++arrived >= count)
            all.notify_all();
        all.wait (lock, [this] { return arrived >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable all;
    const int count;
    int arrived = 0; // guarded
};

bool twoThreadsAvailable()
{
    return AnalysisPool::defaultThreads() >= 2;
}

TEST (AnalysisPoolTest, RunsEveryChunkOnceAndSeveralAtOnce)
{
    for (const auto threads : { 1, 2, 3, 8 })
    {
        SCOPED_TRACE (threads);
        AnalysisPool pool (threads);
        constexpr int chunks = 500;
        std::vector<std::atomic<int>> runs (chunks);
        std::mutex seenMutex;
        std::set<std::thread::id> seen;
        Meeting firstTwo (std::min (threads, 2));
        pool.run (chunks,
                  [&] (int chunk)
                  {
                      if (chunk < 2 && threads >= 2)
                          firstTwo.arrive(); // chunks 0 and 1 only end once both run
                      ++runs[static_cast<std::size_t> (chunk)];
                      const std::lock_guard lock (seenMutex);
                      seen.insert (std::this_thread::get_id());
                  });
        for (int chunk = 0; chunk < chunks; ++chunk)
            ASSERT_EQ (runs[static_cast<std::size_t> (chunk)].load(), 1) << chunk;
        EXPECT_LE (static_cast<int> (seen.size()), threads);
        EXPECT_EQ (pool.helperCount(), threads - 1);
        if (threads == 1)
        {
            EXPECT_EQ (seen, std::set<std::thread::id> { std::this_thread::get_id() });
        }
    }
}

// Both threads of the pool sit in a chunk of the outer job when each starts a
// job of its own: no helper is free, so each runs its inner chunks itself.
TEST (AnalysisPoolTest, AChunkMayRunAJobOfItsOwnWhileEveryThreadIsBusy)
{
    if (! twoThreadsAvailable())
        GTEST_SKIP() << "needs two threads";
    AnalysisPool pool (2);
    Meeting bothOuter (2);
    std::atomic<int> inner { 0 };
    pool.run (2,
              [&] (int)
              {
                  bothOuter.arrive();
                  pool.run (16, [&] (int) { ++inner; });
              });
    EXPECT_EQ (inner.load(), 32);
}

TEST (AnalysisPoolTest, TheLowestThrowingChunkIsRethrownOnceNoChunkRuns)
{
    if (! twoThreadsAvailable())
        GTEST_SKIP() << "needs two threads";
    AnalysisPool pool (2);
    Gate oneThrew;
    std::atomic<bool> zeroEnded { false };
    std::string message;
    try
    {
        pool.run (2,
                  [&] (int chunk)
                  {
                      if (chunk == 1)
                      {
                          oneThrew.open();
                          throw std::runtime_error ("chunk 1");
                      }
                      // Chunk 1 has thrown and the job goes on until this one ends too.
                      oneThrew.wait();
                      zeroEnded = true;
                      throw std::runtime_error ("chunk 0");
                  });
    }
    catch (const std::runtime_error& failure)
    {
        message = failure.what();
    }
    EXPECT_EQ (message, "chunk 0");
    EXPECT_TRUE (zeroEnded.load());

    // The pool carries on with the next job.
    std::atomic<int> runs { 0 };
    pool.run (40, [&] (int) { ++runs; });
    EXPECT_EQ (runs.load(), 40);
}

// One polled cancellation test reaches the chunks on every thread at once.
TEST (AnalysisPoolTest, ACancelEndsTheChunksRunningOnEveryThread)
{
    if (! twoThreadsAvailable())
        GTEST_SKIP() << "needs two threads";
    const auto threads = AnalysisPool::defaultThreads();
    AnalysisPool pool (threads);
    Meeting allRunning (threads);
    std::atomic<bool> cancelled { false };
    const CancelTest isCancelled = [&cancelled] { return cancelled.load(); };
    std::atomic<int> stopped { 0 };
    const auto failure = [&]
    {
        try
        {
            pool.run (threads * 4,
                      [&] (int chunk)
                      {
                          if (chunk < threads)
                          {
                              allRunning.arrive();
                              cancelled = true;
                          }
                          while (! isCancelled())
                              std::this_thread::yield();
                          ++stopped;
                          throwIfCancelled (isCancelled);
                      });
        }
        catch (const std::runtime_error& thrown)
        {
            return std::string (thrown.what());
        }
        return std::string();
    }();
    EXPECT_EQ (failure, "Cancelled");
    // The first chunk on each thread threw; none was handed out after that.
    EXPECT_EQ (stopped.load(), threads);
}

// A phrase with a pulse, a bass line and a chord, as a 24-bit WAV.
juce::File phraseFile (const ScratchFolder& folder, const juce::String& name, double bpm, double rootHz)
{
    auto pcm = clickTrack (bpm, 3.0, 44100.0, 2);
    for (const auto ratio : { 1.0, 2.5, 3.0, 3.75 })
        addSine (pcm, rootHz * ratio, 0.07f);
    return folder.write (name, wavBytes (pcm, 24));
}

// Files at once, each with its frames on the same pool, as the worker imports
// them: every source holds the bits of importing it alone on one thread.
TEST (AnalysisPoolTest, AnImportOnThePoolGivesTheSourcesOfOneThreadBitForBit)
{
    const ScratchFolder folder;
    const std::vector<juce::File> files { phraseFile (folder, "a.wav", 120.0, 110.0),
                                          phraseFile (folder, "b.wav", 97.3, 146.83),
                                          phraseFile (folder, "c.wav", 123.0, 130.81) };
    std::vector<Source> alone;
    for (const auto& file : files)
        alone.push_back (importSource (file, 0.0, {}));

    for (const auto threads : { 2, AnalysisPool::defaultThreads() })
    {
        SCOPED_TRACE (threads);
        AnalysisPool pool (threads);
        const auto parallel = pool.parallelFor();
        const auto together = importInParallel (
            static_cast<int> (files.size()),
            [&] (int index, const CancelTest& isCancelled)
            { return importSource (files[static_cast<std::size_t> (index)], 0.0, isCancelled, parallel); },
            {}, {}, parallel);
        ASSERT_EQ (together.size(), alone.size());
        for (std::size_t i = 0; i < alone.size(); ++i)
            expectSameSourceBits (alone[i], together[i]);
        // One file alone: all of the pool works on its frames.
        expectSameSourceBits (alone[0], importSource (files[0], 0.0, {}, parallel));
    }
}

class ControllerPoolTest : public ControllerTest
{
};

TEST_F (ControllerPoolTest, TheWorkerHandsItsPoolToEveryImport)
{
    if (! twoThreadsAvailable())
        GTEST_SKIP() << "needs two threads";
    Meeting bothChunks (2);
    std::atomic<int> chunksRun { 0 };
    standIn.analysisHook = [&] (const ParallelFor& parallel)
    {
        ASSERT_TRUE (parallel);
        parallel (2,
                  [&] (int)
                  {
                      bothChunks.arrive(); // ends only when the two chunks run at once
                      ++chunksRun;
                  });
    };
    const auto taken = importCount (1);
    EXPECT_EQ (taken.status, "Source analyzed. Check centre and BPM, then Generate.");
    EXPECT_EQ (chunksRun.load(), 2);
}

} // namespace
} // namespace quorelle::test
