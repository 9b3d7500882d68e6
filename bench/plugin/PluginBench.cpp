// The processor's own costs: a new instance, a host save of the largest
// session, and the hashing of a restore over sixteen files of 256 MiB.

#include "plugin/QuorelleProcessor.h"
#include "session/SessionEnvelope.h"
#include "session/SourceAvailability.h"
#include "support/LargestSession.h"
#include "support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// Resident memory of this process in bytes.
double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (::sysconf (_SC_PAGESIZE));
}

void waitUntilSettled (QuorelleProcessor& processor, std::uint64_t pastRevision)
{
    while (processor.controller.snapshot().busy || processor.controller.currentRevision() <= pastRevision)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// Construction to ready: the processor with its worker running, prepared to play.
void newInstance (benchmark::State& run)
{
    juce::ScopedJuceInitialiser_GUI juce;
    double grown = 0.0;
    for (auto _ : run)
    {
        const auto before = residentBytes();
        auto processor = std::make_unique<QuorelleProcessor>();
        processor->prepareToPlay (48000.0, 512);
        grown = residentBytes() - before;
        run.PauseTiming();
        processor.reset();
        run.ResumeTiming();
    }
    run.counters["residentGrowthMB"] = grown / (1024.0 * 1024.0);
}

// A host save of the largest session: the committed envelope as it stands.
void saveLargestSession (benchmark::State& run)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuorelleProcessor processor;
    const auto envelope = writeSessionEnvelope (largestSession(), {}, {});
    const auto revision = processor.controller.currentRevision();
    processor.controller.restore (envelope, {});
    waitUntilSettled (processor, revision + 1);
    juce::MemoryBlock block;
    for (auto _ : run)
    {
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    run.counters["stateBytes"] = static_cast<double> (block.getSize());
    run.counters["envelopeBytes"] = static_cast<double> (processor.controller.serializedState().getSize());
}

constexpr int restoreSources = 16;
constexpr std::int64_t restoreFileBytes = maxSourceBytes;

// Sixteen files of 256 MiB of random bytes (made once per run, removed after).
struct LargeSourceFiles
{
    LargeSourceFiles()
    {
        std::mt19937_64 random (16);
        std::vector<std::uint64_t> chunk (std::size_t { 1 } << 17); // 1 MiB
        for (int i = 0; i < restoreSources; ++i)
        {
            auto file = folder.path().getChildFile ("source" + juce::String (i) + ".wav");
            std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
            for (std::int64_t written = 0; written < restoreFileBytes; written += 1 << 20)
            {
                for (auto& word : chunk)
                    word = random();
                out.write (reinterpret_cast<const char*> (chunk.data()), 1 << 20);
            }
            out.close();
            Source source;
            source.path = file.getFullPathName();
            source.hash = contentHash (file);
            state.sources.push_back (source);
        }
    }

    ScratchFolder folder;
    SessionState state;
};

// The restore's check of every source: each file hashed whole, in parallel.
void restoreSixteenLargeSources (benchmark::State& run)
{
    LargeSourceFiles files;
    for (auto _ : run)
    {
        auto state = files.state;
        markSourceAvailability ({ &state }, {});
        if (! state.sourcesAvailable)
            run.SkipWithError ("a source was unavailable");
    }
    run.SetBytesProcessed (static_cast<std::int64_t> (run.iterations()) * restoreSources * restoreFileBytes);
}
} // namespace

BENCHMARK (newInstance)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (saveLargestSession)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (restoreSixteenLargeSources)->Unit (benchmark::kMillisecond)->Iterations (3);
