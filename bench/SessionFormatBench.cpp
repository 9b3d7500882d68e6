/*
 * Times writing and reading session envelopes for the largest session fixture and for a small MIDI
 * session carrying an undo history, and times how quickly reading refuses two hostile payloads.
 * Every benchmark reports the envelope's byte size as a counter beside its time. The registrations
 * sit after the anonymous namespace closes, in an order of their own.
 */
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonWriter.h"
#include "support/GzipFixtures.h"
#include "support/LargestSession.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

const SessionState& largest()
{
    // Built on the first call only and shared by every benchmark that runs after it.
    static const auto state = largestSession();
    return state;
}

void writeLargestEnvelope (benchmark::State& run)
{
    juce::MemoryBlock envelope;
    for (auto _ : run)
    {
        envelope = writeSessionEnvelope (largest(), {}, {});
        benchmark::DoNotOptimize (envelope.getData());
    }
    run.counters["envelopeBytes"] = static_cast<double> (envelope.getSize());
    // Computed once, outside the timed loop, for comparison with envelopeBytes.
    run.counters["jsonBytes"] = static_cast<double> (compressSessionCounted (largest()).jsonBytes);
}

void readLargestEnvelope (benchmark::State& run)
{
    // Written once before the loop, so the iterations time only the reading.
    const auto envelope = writeSessionEnvelope (largest(), {}, {});
    for (auto _ : run)
    {
        auto restored = readSessionEnvelope (envelope);
        benchmark::DoNotOptimize (restored.state.sources.data());
    }
    run.counters["envelopeBytes"] = static_cast<double> (envelope.getSize());
}

void writeAndReadLargestEnvelope (benchmark::State& run)
{
    for (auto _ : run)
    {
        // A fresh envelope is written and read back in each iteration, so both directions are
        // timed together.
        auto restored = readSessionEnvelope (writeSessionEnvelope (largest(), {}, {}));
        benchmark::DoNotOptimize (restored.state.sources.data());
    }
}

// A typical MIDI session with a full history: what every command commit writes.
void writeSmallSessionWithHistory (benchmark::State& run)
{
    // A fixed seed, so every run builds the same session.
    Random random (3);
    SessionShape shape;
    shape.audioSources = 0;
    shape.midiSources = 2;
    shape.notesPerSource = 400;
    shape.candidates = 8;
    shape.notesPerRole = 300;
    const auto state = randomSession (random, shape);
    // Sixteen copies of the same state serve as the history, so each iteration writes the state
    // plus all sixteen.
    const std::vector<SessionState> undo (16, state);
    juce::MemoryBlock envelope;
    for (auto _ : run)
    {
        envelope = writeSessionEnvelope (state, undo, {});
        benchmark::DoNotOptimize (envelope.getData());
    }
    run.counters["envelopeBytes"] = static_cast<double> (envelope.getSize());
}
// An envelope of 70 kB whose payload inflates past 64 MiB: refused once the
// limit is reached.
void refuseEnvelope (benchmark::State& run, const juce::MemoryBlock& payload)
{
    // Built once, outside the loop; each iteration times only the read.
    const auto block = envelopeBytes (checksummedEnvelope (payload));
    for (auto _ : run)
    {
        try
        {
            // Any std::runtime_error is swallowed so that every iteration runs through to its
            // refusal.
            readSessionEnvelope (block);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    run.counters["envelopeBytes"] = static_cast<double> (block.getSize());
}

// A payload of 65 kB that inflates past 64 MiB: refused once the limit is reached.
void refuseGzipBomb (benchmark::State& run)
{
    refuseEnvelope (run, gzipWithBlanks (writeJsonLine (sessionToJson (SessionState())), maxSessionJsonBytes));
}

// A payload of 100,000 nested brackets.
void refuseDeepNesting (benchmark::State& run)
{
    // 200,000 bytes of brackets before compression; the blank padding argument is 0 here.
    refuseEnvelope (run, gzipWithBlanks (std::string (100000, '[') + std::string (100000, ']'), 0));
}
} // namespace

BENCHMARK (refuseGzipBomb)->Unit (benchmark::kMillisecond)->Iterations (5);
// No fixed iteration count, so the library chooses how many to run.
BENCHMARK (refuseDeepNesting)->Unit (benchmark::kMillisecond);
BENCHMARK (writeLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (readLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (writeAndReadLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (writeSmallSessionWithHistory)->Unit (benchmark::kMillisecond)->Iterations (5);
