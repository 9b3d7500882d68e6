#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/compose/Compose.h"
#include "engine/import/SourceImport.h"
#include "session/GzipCodec.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonWriter.h"
#include "support/GzipFixtures.h"
#include "support/LargestSession.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

#include "BenchAudioFiles.h"
#include "StageTimes.h"

#include <benchmark/benchmark.h>


namespace
{
using namespace quorelle;
using namespace quorelle::test;

const SessionState& largest()
{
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
    run.counters["jsonBytes"] = static_cast<double> (compressSessionCounted (largest()).jsonBytes);
}

void readLargestEnvelope (benchmark::State& run)
{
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
        auto restored = readSessionEnvelope (writeSessionEnvelope (largest(), {}, {}));
        benchmark::DoNotOptimize (restored.state.sources.data());
    }
}

// A typical MIDI session with a full history: what every command commit writes.
void writeSmallSessionWithHistory (benchmark::State& run)
{
    Random random (3);
    SessionShape shape;
    shape.audioSources = 0;
    shape.midiSources = 2;
    shape.notesPerSource = 400;
    shape.candidates = 8;
    shape.notesPerRole = 300;
    const auto state = randomSession (random, shape);
    const std::vector<SessionState> undo (16, state);
    juce::MemoryBlock envelope;
    for (auto _ : run)
    {
        envelope = writeSessionEnvelope (state, undo, {});
        benchmark::DoNotOptimize (envelope.getData());
    }
    run.counters["envelopeBytes"] = static_cast<double> (envelope.getSize());
}
// What a lock or a mute commits for a session of one imported four-minute WAV
// with a composed result, also saved as an idea: 1.76 MB of JSON, nearly all of
// it the source's 2584 feature frames of 43 numbers (the preview samples are
// never stored).
const SessionState& fourMinuteAudioSession()
{
    static const auto state = []
    {
        SessionState session;
        session.sources = { importSource (quorelle::bench::stereoWav (240), 0.0, {}) };
        session.analysis = analyse (session.sources, session.tempoOverride, session.tonicOverride);
        session.intent.voices = 3;
        session.composition = compose (session, session.intent, Operation::Generate, {}, -1);
        session.hasResult = true;
        session.candidates = { session.composition };
        session.selectedCandidate = 0;
        return session;
    }();
    return state;
}

void compressFourMinuteAudioSession (benchmark::State& run)
{
    const auto& state = fourMinuteAudioSession();
    CompressedSession compressed;
    for (auto _ : run)
    {
        compressed = compressSessionCounted (state);
        benchmark::DoNotOptimize (compressed.bytes.getData());
    }
    run.counters["jsonBytes"] = static_cast<double> (compressed.jsonBytes);
    run.counters["gzipBytes"] = static_cast<double> (compressed.bytes.getSize());
}

// The same in its steps: the JSON tree, its text, then the compression.
void stagesOfCompressingFourMinuteAudioSession (benchmark::State& run)
{
    const auto& state = fourMinuteAudioSession();
    quorelle::bench::StageTimes times;
    for (auto _ : run)
    {
        times.start();
        const auto document = sessionToJson (state);
        times.lap ("tree");
        const auto json = writeJsonLine (document);
        times.lap ("text");
        juce::MemoryBlock bytes;
        benchmark::DoNotOptimize (gzipCompress (json.data(), json.size(), sessionCompressionLevel, bytes));
        times.lap ("gzip");
    }
    times.report (run);
}

// An envelope of 70 kB whose payload inflates past 64 MiB: refused once the
// limit is reached.
void refuseEnvelope (benchmark::State& run, const juce::MemoryBlock& payload)
{
    const auto block = envelopeBytes (checksummedEnvelope (payload));
    for (auto _ : run)
    {
        try
        {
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
    refuseEnvelope (run, gzipWithBlanks (std::string (100000, '[') + std::string (100000, ']'), 0));
}
} // namespace

BENCHMARK (refuseGzipBomb)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (refuseDeepNesting)->Unit (benchmark::kMillisecond);
BENCHMARK (writeLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (readLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (writeAndReadLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (compressFourMinuteAudioSession)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (stagesOfCompressingFourMinuteAudioSession)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (writeSmallSessionWithHistory)->Unit (benchmark::kMillisecond)->Iterations (5);
