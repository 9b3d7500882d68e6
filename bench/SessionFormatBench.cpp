#include "session/GzipCodec.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonWriter.h"
#include "support/GzipFixtures.h"
#include "support/SessionFixtures.h"

#include <juce_cryptography/juce_cryptography.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// The largest session that fits the limits: four audio sources of 90 s (3876
// frames each, the most an audio file gives), four MIDI sources sharing the 8192
// notes, a result and 16 ideas of three roles with 2730 notes each and their
// controller lanes.
SessionState largestSession()
{
    Random random (2024);
    SessionShape shape;
    shape.featureFrames = 3876;
    shape.fullFeatureFrames = true;
    shape.audioSeconds = 90.0;
    shape.notesPerSource = 2048;
    shape.controlsPerList = 512;
    shape.metaEvents = 16;

    std::vector<Source> sources;
    for (int i = 0; i < 4; ++i)
    {
        auto audio = randomAudioSource (random, shape);
        audio.durationSeconds = 90.0;
        sources.push_back (audio);
        auto midi = randomMidiSource (random, shape);
        midi.notes = randomNotes (random, 2048, midi.length);
        sources.push_back (midi);
    }

    shape.candidates = 16;
    shape.controlsPerList = 1539; // three expression lanes over the whole region
    shape.phraseEntries = 64;
    auto state = randomSessionWith (random, sources, shape);
    auto fill = [&random] (Composition& composition)
    {
        composition.voiceCount = 3;
        for (auto& role : composition.roles)
        {
            role.notes = randomNotes (random, 2730, composition.length);
            role.controls = randomControls (random, 1539, composition.length);
        }
    };
    fill (state.composition);
    for (auto& candidate : state.candidates)
        fill (candidate);
    return state;
}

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
// An envelope of 70 kB whose payload inflates past 64 MiB: refused once the
// limit is reached.
void refuseGzipBomb (benchmark::State& run)
{
    const auto json = writeJsonLine (sessionToJson (SessionState()));
    const auto bomb = gzipWithBlanks (json, maxSessionJsonBytes);
    auto* object = new juce::DynamicObject();
    const juce::var envelope (object);
    object->setProperty ("encoding", sessionEnvelopeEncoding);
    object->setProperty ("payload", bomb.toBase64Encoding());
    object->setProperty ("sha256", juce::SHA256 (bomb.getData(), bomb.getSize()).toHexString());
    const auto text = writeJsonLine (envelope);
    const juce::MemoryBlock block (text.data(), text.size());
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

// 100,000 nested brackets inside a valid envelope's payload.
void refuseDeepNesting (benchmark::State& run)
{
    juce::MemoryBlock nested;
    const auto brackets = std::string (100000, '[') + std::string (100000, ']');
    gzipCompress (brackets.data(), brackets.size(), 5, nested);
    auto* object = new juce::DynamicObject();
    const juce::var envelope (object);
    object->setProperty ("encoding", sessionEnvelopeEncoding);
    object->setProperty ("payload", nested.toBase64Encoding());
    object->setProperty ("sha256", juce::SHA256 (nested.getData(), nested.getSize()).toHexString());
    const auto text = writeJsonLine (envelope);
    const juce::MemoryBlock block (text.data(), text.size());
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
}
} // namespace

BENCHMARK (refuseGzipBomb)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (refuseDeepNesting)->Unit (benchmark::kMillisecond);
BENCHMARK (writeLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (readLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (writeAndReadLargestEnvelope)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (writeSmallSessionWithHistory)->Unit (benchmark::kMillisecond)->Iterations (5);
