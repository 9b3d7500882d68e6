// Every place that starts helper threads, with a start the system refuses (no
// thread, no memory for one) and with an allocation refused on a helper or on
// the calling thread while helpers run. A helper that cannot start must mean
// fewer threads and the same result; a refused allocation must reach the
// caller as a std::exception (or, where a step is designed to, as a degraded
// answer), never end the process. Each case runs in a child process, since the
// failure this guards against is std::terminate.

#include "RefusedAllocations.h"

#include "engine/support/HelperThreads.h"
#include "engine/support/SourceFile.h"
#include "session/AnalysisPool.h"
#include "session/GzipCodec.h"
#include "session/SourceAvailability.h"
#include "session/SourceJsonLine.h"
#include "support/CheckedSourceFiles.h"
#include "support/InChildProcess.h"
#include "support/ScratchFolder.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace quorelle::test
{
namespace
{
constexpr auto patience = std::chrono::seconds (30);

enum class Injection
{
    everyStartRefusedNoThread,  // std::system_error, as at a thread limit
    everyStartRefusedNoMemory,  // std::bad_alloc, as when the thread's state cannot be allocated
    secondStartRefusedNoThread, // the first helper starts, the second cannot
    secondStartRefusedNoMemory,
    helperAllocationRefused, // the first helper's first allocation fails while it holds work
    callerAllocationRefused  // the caller's first allocation in its own share fails while helpers wait
};

const char* nameOf (Injection injection)
{
    switch (injection)
    {
    case Injection::everyStartRefusedNoThread:
        return "every start refused (no thread)";
    case Injection::everyStartRefusedNoMemory:
        return "every start refused (no memory)";
    case Injection::secondStartRefusedNoThread:
        return "second start refused (no thread)";
    case Injection::secondStartRefusedNoMemory:
        return "second start refused (no memory)";
    case Injection::helperAllocationRefused:
        return "allocation refused on a helper";
    case Injection::callerAllocationRefused:
        return "allocation refused on the caller";
    }
    return "?";
}

bool refusesAnAllocation (Injection injection)
{
    return injection == Injection::helperAllocationRefused || injection == Injection::callerAllocationRefused;
}

// A starter that injects the failure. `helpers` is how many the step asks
// for. With `holdCallerForHelper` only the first helper refuses an allocation,
// and its start waits until it has, so that it certainly held work then;
// without it (for steps that start their helpers under a lock the helpers
// need) every helper refuses its first allocation.
StartThread injectingStarter (Injection injection, int helpers, bool holdCallerForHelper,
                              std::atomic<int>& refusedStarts)
{
    auto starts = std::make_shared<std::atomic<int>> (0);
    return [=, &refusedStarts] (std::function<void()> work) -> std::thread
    {
        const auto index = (*starts)++;
        const auto refuse = [&] (bool memory) -> std::thread
        {
            ++refusedStarts;
            if (memory)
                throw std::bad_alloc();
            throw std::system_error (EAGAIN, std::generic_category(), "no thread to start");
        };
        switch (injection)
        {
        case Injection::everyStartRefusedNoThread:
            return refuse (false);
        case Injection::everyStartRefusedNoMemory:
            return refuse (true);
        case Injection::secondStartRefusedNoThread:
        case Injection::secondStartRefusedNoMemory:
            if (index == 1)
                return refuse (injection == Injection::secondStartRefusedNoMemory);
            return std::thread (std::move (work));
        case Injection::helperAllocationRefused:
        {
            if (index != 0 && holdCallerForHelper)
                return std::thread (std::move (work));
            std::thread helper (
                [work = std::move (work)]
                {
                    refuseAllocationAfter (0);
                    work();
                });
            if (holdCallerForHelper)
                waitForRefusedAllocations (1, patience);
            return helper;
        }
        case Injection::callerAllocationRefused:
        {
            std::thread helper (
                [work = std::move (work)]
                {
                    waitForRefusedAllocations (1, patience);
                    work();
                });
            if (index + 1 == helpers)
                refuseAllocationAfter (0); // this is the calling thread: its own share comes next
            return helper;
        }
        }
        return std::thread (std::move (work));
    };
}

// One place that starts helpers: `run` does its work on `threads` threads with
// helpers from `start` and describes the result; `outOfMemory` is what it must
// give when an allocation is refused.
struct Site
{
    const char* name;
    unsigned threads;
    std::vector<Injection> injections;
    std::function<std::string (unsigned threads, const StartThread& start)> run;
    std::string outOfMemory;
};

// What `call` returned, or "threw: " and the message.
template <typename Call>
std::string outcomeOf (Call&& call)
{
    try
    {
        return call();
    }
    catch (const std::exception& error)
    {
        return std::string ("threw: ") + error.what();
    }
}

std::string describeFailures (int refusedStarts, int refusedAllocations)
{
    return "; starts refused " + std::to_string (refusedStarts) + ", allocations refused " +
           std::to_string (refusedAllocations);
}

std::string hexOf (const std::vector<std::uint8_t>& bytes)
{
    return contentHash (bytes.data(), bytes.size()).toStdString();
}

// 2 MiB of text that compresses somewhat: eight deflate blocks.
std::string deflateInput()
{
    Random random (11);
    std::string text;
    while (text.size() < (std::size_t { 2 } << 20))
        text += std::to_string (random() % 5000) + (random() % 7 == 0 ? "\n" : ",");
    return text;
}

std::vector<Source> writtenSources()
{
    Random random (12);
    SessionShape shape;
    shape.midiSources = 2;
    shape.audioSources = 4;
    shape.featureFrames = 400;
    shape.fullFeatureFrames = true;
    return randomSession (random, shape).sources;
}

const std::vector<Injection> everyInjection = {
    Injection::everyStartRefusedNoThread,  Injection::everyStartRefusedNoMemory, Injection::secondStartRefusedNoThread,
    Injection::secondStartRefusedNoMemory, Injection::helperAllocationRefused,   Injection::callerAllocationRefused
};

TEST (ThreadFailures, EveryHelperThreadStartCopesWithARefusedStartOrAllocation)
{
    const ScratchFolder folder;
    const auto text = deflateInput();
    const auto sources = writtenSources();
    const auto checked = checkedSourceFiles (folder, 8);
    Random random (13);
    Bytes hashedBytes (5 << 20);
    for (auto& byte : hashedBytes)
        byte = static_cast<std::uint8_t> (random());
    const auto hashedFile = folder.write ("long.wav", hashedBytes);

    const std::vector<Site> sites = {
        { "deflatePiece", 4, everyInjection,
          [&] (unsigned threads, const StartThread& start)
          {
              DeflatedPiece piece;
              if (! deflatePiece (text.data(), text.size(), 5, true, {}, piece, threads, start))
                  return std::string ("zlib failed");
              return "deflated " + hexOf (piece.bytes) + " crc " + std::to_string (piece.crc);
          },
          "threw: std::bad_alloc" },
        { "writeSourcesJsonLine", 4, everyInjection,
          [&] (unsigned threads, const StartThread& start)
          {
              const auto line = writeSourcesJsonLine (sources, {}, threads, start);
              return "written " + contentHash (line.data(), line.size()).toStdString();
          },
          "threw: std::bad_alloc" },
        // A file whose read buffer cannot be had counts as unavailable: with
        // the caller held, the thread refused is the one checking the first file.
        { "markSourceAvailability", 4, everyInjection,
          [&] (unsigned threads, const StartThread& start)
          {
              auto state = checked;
              markSourceAvailability ({ &state }, {}, start, threads);
              return availabilityText (state);
          },
          "available 00101010 not all" },
        // One helper, which allocates nothing while it hashes.
        { "PipelinedSha256",
          2,
          { Injection::everyStartRefusedNoThread, Injection::everyStartRefusedNoMemory },
          [&] (unsigned, const StartThread& start)
          {
              PipelinedSha256Seams seams;
              seams.startHelper = start;
              return "hashed " + readAndHashSourceFile (hashedFile, {}, seams).hash.toStdString();
          },
          "" },
    };

    for (const auto& site : sites)
    {
        const auto reference = site.run (site.threads, {});
        for (const auto injection : site.injections)
        {
            if (refusesAnAllocation (injection) && ! allocationsCanBeRefused)
                continue;
            SCOPED_TRACE (std::string (site.name) + ", " + nameOf (injection));
            const auto outcome = runInChildProcess (
                [&]
                {
                    std::atomic<int> refusedStarts { 0 };
                    const auto start =
                        injectingStarter (injection, static_cast<int> (site.threads) - 1, true, refusedStarts);
                    const auto result = outcomeOf ([&] { return site.run (site.threads, start); });
                    return result + describeFailures (refusedStarts, refusedAllocations());
                });
            const auto refusedStarts = injection == Injection::everyStartRefusedNoThread ||
                                               injection == Injection::everyStartRefusedNoMemory ||
                                               injection == Injection::secondStartRefusedNoThread ||
                                               injection == Injection::secondStartRefusedNoMemory
                                           ? 1
                                           : 0;
            const auto expected = (refusesAnAllocation (injection) ? site.outOfMemory : reference) +
                                  describeFailures (refusedStarts, refusesAnAllocation (injection) ? 1 : 0);
            EXPECT_EQ (outcome.describe(), "exited normally: " + expected);
        }
    }
}

// The analysis pool starts its helpers under the mutex they need to take work,
// so the caller is held inside its own first chunk instead, until a helper's
// allocation has been refused; every helper then refuses its first one.
TEST (ThreadFailures, TheAnalysisPoolCopesWithARefusedStartOrAllocation)
{
    constexpr int threads = 4;
    constexpr int chunks = 16;
    const auto runPool = [] (const StartThread& start, bool holdCaller)
    {
        const auto caller = std::this_thread::get_id();
        std::vector<std::uint64_t> sums (chunks, 0);
        AnalysisPool pool (threads, start);
        return outcomeOf (
            [&]
            {
                pool.run (chunks,
                          [&] (int chunk)
                          {
                              if (holdCaller && std::this_thread::get_id() == caller)
                                  waitForRefusedAllocations (1, patience);
                              std::vector<std::uint64_t> values (static_cast<std::size_t> (1000 + chunk));
                              std::uint64_t sum = 0;
                              for (std::size_t i = 0; i < values.size(); ++i)
                                  sum += (values[i] = i * i + static_cast<std::uint64_t> (chunk));
                              sums[static_cast<std::size_t> (chunk)] = sum;
                          });
                std::string text = "sums";
                for (const auto sum : sums)
                    text += " " + std::to_string (sum);
                return text;
            });
    };
    const auto reference = runPool ({}, false);

    for (const auto injection : everyInjection)
    {
        if (refusesAnAllocation (injection) && ! allocationsCanBeRefused)
            continue;
        SCOPED_TRACE (nameOf (injection));
        const auto outcome = runInChildProcess (
            [&]
            {
                std::atomic<int> refusedStarts { 0 };
                const auto start = injectingStarter (injection, threads - 1, false, refusedStarts);
                const auto result = runPool (start, injection == Injection::helperAllocationRefused);
                return result + "; starts refused " + std::to_string (refusedStarts) +
                       (refusedAllocations() > 0 ? ", an allocation refused" : "");
            });
        std::string expected;
        if (refusesAnAllocation (injection))
            expected = "threw: std::bad_alloc; starts refused 0, an allocation refused";
        else
            expected = reference + "; starts refused 1";
        EXPECT_EQ (outcome.describe(), "exited normally: " + expected);
    }
}
} // namespace
} // namespace quorelle::test
