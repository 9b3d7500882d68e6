// The session controller on a real session: one 4-minute audio source, a
// result and 16 undo entries. Times a mute commit from post to publication and
// a snapshot, measures the heap the 16 undo steps hold against one state, and
// times the parallel import of 16 five-minute WAV files against one.

#include "session/ParallelImport.h"
#include "session/SessionController.h"
#include "support/AudioFixtures.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

// Bytes live through operator new on every thread (the worker's included),
// counted with the allocator's own block sizes.
std::atomic<std::size_t> liveHeapBytes { 0 };

namespace
{
using namespace quorelle;

// Written one second at a time: clicks over a chord whose root moves every second.
juce::File benchWav (const juce::String& name, double seconds, double rateHz, int channels)
{
    // An existing file of this name is returned as is, without any check on its length.
    auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    if (target.existsAsFile())
        return target;
    // The raw stream is handed to createWriterFor, and the writer owns it from then on.
    auto* stream = new juce::FileOutputStream (target);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream, rateHz, static_cast<unsigned int> (channels), 16, {}, 0));
    const double roots[] = { 110.0, 146.83, 130.81, 164.81 };
    for (int index = 0; index < static_cast<int> (seconds); ++index)
    {
        auto pcm = test::clickTrack (124.0, 1.0, rateHz, channels);
        for (const auto ratio : { 1.0, 1.25, 1.5, 2.0 })
            test::addSine (pcm, roots[index % 4] * ratio, 0.08f);
        std::vector<const float*> planes;
        for (const auto& channel : pcm.channels)
            planes.push_back (channel.data());
        // Each write adds one second of 16-bit samples, so only one second of float data is held
        // at a time.
        writer->writeFromFloatArrays (planes.data(), channels, pcm.frames());
    }
    return target;
}

std::size_t heapInUse()
{
    // This counts only memory that passes through the replaced operator new and operator delete at
    // the end of this file.
    return liveHeapBytes.load();
}

SessionSnapshot waitSettled (SessionController& controller, std::uint64_t after)
{
    // It yields and retries until a snapshot is both idle and newer than after. If the controller
    // never publishes such a revision, this never returns.
    for (;;)
    {
        auto taken = controller.snapshot();
        if (! taken.busy && taken.revision > after)
            return taken;
        std::this_thread::yield();
    }
}

// One controller with the session built once for all the benchmarks below.
struct BenchSession
{
    std::unique_ptr<PlaybackExchange> exchange = std::make_unique<PlaybackExchange>();
    std::unique_ptr<SessionController> controller = std::make_unique<SessionController> (*exchange);
    std::size_t undoHeapBytes = 0;
    std::size_t stateHeapBytes = 0;
    std::size_t envelopeGrowthBytes = 0;
    std::size_t compositionHeapBytes = 0;

    template <typename Command>
    SessionSnapshot run (Command command)
    {
        // Each command must publish at least one new revision; run waits for one past the revision
        // seen before the command was posted.
        const auto before = controller->currentRevision();
        command (*controller);
        return waitSettled (*controller, before + 1);
    }

    BenchSession()
    {
        const auto wav = benchWav ("quorelle-bench-4min-44k-mono.wav", 240.0, 44100.0, 1);
        auto taken = run ([&] (SessionController& c) { c.importFiles ({ wav.getFullPathName() }, 124.0, false); });
        // A failed import shows up as an empty source list, with the reason in detail. Throwing
        // from this constructor makes session() throw.
        if (taken.state->sources.empty())
            throw std::runtime_error ("import failed: " + taken.detail.toStdString());
        Intent intent;
        intent.voices = 3;
        taken = run ([&] (SessionController& c) { c.generate (intent, Operation::Generate, -1); });
        if (! taken.state->hasResult)
            throw std::runtime_error ("generate failed: " + taken.detail.toStdString());

        // The envelope grows with the history it carries; it is counted apart.
        const auto envelopeBefore = controller->serializedState().getSize();
        const auto before = heapInUse();
        for (int i = 0; i < 16; ++i)
            run ([i] (SessionController& c) { c.toggleMute (i % 3, false); });
        envelopeGrowthBytes = controller->serializedState().getSize() - envelopeBefore;
        // Heap growth over the 16 mutes, less the serialized envelope's growth. For example, 10
        // MiB of heap growth with 2 MiB of envelope growth counts as 8 MiB of undo.
        undoHeapBytes = heapInUse() - before - envelopeGrowthBytes;

        const auto beforeCopy = heapInUse();
        {
            // The difference is taken while the copy is still alive, and the scope frees it before
            // the composition is measured on its own.
            auto one = std::make_unique<SessionState> (*controller->snapshot().state);
            stateHeapBytes = heapInUse() - beforeCopy;
            benchmark::DoNotOptimize (one.get());
        }
        const auto beforeComposition = heapInUse();
        {
            auto composition = std::make_unique<Composition> (controller->snapshot().state->composition);
            compositionHeapBytes = heapInUse() - beforeComposition;
            benchmark::DoNotOptimize (composition.get());
        }
    }
};

BenchSession& session()
{
    // The static builds the import, the generate and the 16 mutes once, on first use, and that
    // first use happens before any timed loop starts.
    static BenchSession made;
    return made;
}

void muteCommitWithSixteenUndoSteps (benchmark::State& state)
{
    auto& bench = session();
    // The role cycles 0, 1, 2, so successive commits toggle different roles.
    int role = 0;
    for (auto _ : state)
        bench.run ([&] (SessionController& c) { c.toggleMute (role++ % 3, false); });
}
BENCHMARK (muteCommitWithSixteenUndoSteps)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

void lockCommitWithSixteenUndoSteps (benchmark::State& state)
{
    auto& bench = session();
    int role = 0;
    for (auto _ : state)
        bench.run ([&] (SessionController& c) { c.toggleLock (role++ % 3); });
}
BENCHMARK (lockCommitWithSixteenUndoSteps)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

void snapshotOfTheSession (benchmark::State& state)
{
    auto& bench = session();
    for (auto _ : state)
        benchmark::DoNotOptimize (bench.controller->snapshot());
}
BENCHMARK (snapshotOfTheSession)->Unit (benchmark::kMicrosecond);

// Heap held by the 16 undo steps of mutes, against one copy of the state.
void memoryOfSixteenUndoSteps (benchmark::State& state)
{
    auto& bench = session();
    for (auto _ : state)
        benchmark::DoNotOptimize (bench.undoHeapBytes);
    // 1048576 is 2^20, which turns bytes into MiB.
    state.counters["undo_MiB"] = static_cast<double> (bench.undoHeapBytes) / 1048576.0;
    state.counters["envelope_growth_MiB"] = static_cast<double> (bench.envelopeGrowthBytes) / 1048576.0;
    state.counters["composition_MiB"] = static_cast<double> (bench.compositionHeapBytes) / 1048576.0;
    state.counters["state_MiB"] = static_cast<double> (bench.stateHeapBytes) / 1048576.0;
    // The max with 1 guards the ratio when the state copy measured zero bytes.
    state.counters["undo_per_state"] = static_cast<double> (bench.undoHeapBytes) /
                                       static_cast<double> (std::max<std::size_t> (1, bench.stateHeapBytes));
}
BENCHMARK (memoryOfSixteenUndoSteps)->Iterations (1);

// Sixteen five-minute WAV files on the pool, against one.
void parallelImportOfFiveMinuteWavs (benchmark::State& state)
{
    const auto wav = benchWav ("quorelle-bench-5min-44k-mono.wav", 300.0, 44100.0, 1);
    const auto count = static_cast<int> (state.range (0));
    // The pool's parallelFor goes both to importInParallel and into each importSource it runs.
    AnalysisPool pool;
    const auto parallel = pool.parallelFor();
    for (auto _ : state)
    {
        auto sources = importInParallel (
            count, [&] (int, const CancelTest& isCancelled) { return importSource (wav, 0.0, isCancelled, parallel); },
            {}, {}, parallel);
        benchmark::DoNotOptimize (sources.data());
    }
    state.counters["threads"] = AnalysisPool::defaultThreads();
}
BENCHMARK (parallelImportOfFiveMinuteWavs)
    ->Arg (1)
    ->Arg (16)
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations (2);

} // namespace

namespace
{
// What a commit of that session spends on its own encoding: the compression
// of the whole state and the base64 text of it.
void encodingOfTheSession (benchmark::State& state)
{
    auto& bench = session();
    const auto whole = bench.controller->snapshot().state;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        StoredState stored;
        // Only the last pass's compressed size is kept for the counter.
        encodeState (*whole, stored);
        bytes = stored.encoded->compressedBytes;
    }
    state.counters["compressed_MiB"] = static_cast<double> (bytes) / 1048576.0;
}
BENCHMARK (encodingOfTheSession)->Unit (benchmark::kMillisecond)->UseRealTime();

void base64OfFiveMebibytes (benchmark::State& state)
{
    // This is 5 MiB, zero-filled because of the true argument.
    juce::MemoryBlock block (5u << 20, true);
    for (auto _ : state)
        benchmark::DoNotOptimize (block.toBase64Encoding());
}
BENCHMARK (base64OfFiveMebibytes)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace

void* operator new (std::size_t size)
{
    // Zero-byte requests ask malloc for 1 byte, so new still returns a distinct non-null pointer.
    if (auto* block = std::malloc (size == 0 ? 1 : size))
    {
        // malloc_usable_size counts the allocator's real block, which can be larger than size.
        // Delete subtracts the same measure, so the live count balances.
        liveHeapBytes += malloc_usable_size (block);
        return block;
    }
    // On failure it throws std::bad_alloc directly; no new-handler is consulted.
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        // The nothrow forms reuse the counting path and turn its exception into a null result.
        return operator new (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void operator delete (void* block) noexcept
{
    // Deleting null does nothing and leaves the count unchanged.
    if (block != nullptr)
    {
        liveHeapBytes -= malloc_usable_size (block);
        std::free (block);
    }
}

void operator delete[] (void* block) noexcept
{
    operator delete (block);
}

void operator delete (void* block, std::size_t) noexcept
{
    // The sized form ignores the size it is given, because the count must fall by the same usable
    // size that new added.
    operator delete (block);
}

void operator delete[] (void* block, std::size_t) noexcept
{
    operator delete (block);
}
