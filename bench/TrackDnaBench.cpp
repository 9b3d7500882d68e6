/*
 * Times the track-DNA analysis on two inputs: sixteen sources (one MIDI conductor crowded with
 * tempo and meter events plus fifteen synthetic 90-second audio stems), and a single sixteen-bar
 * loop. The sources are built before each timed loop, so iterations measure only analyseTrackDna.
 * DoNotOptimize on the result's bar data keeps the analysis from being discarded.
 */
#include "engine/timeline/TempoMeter.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorelle;

// A conductor carrying the most tempo and meter events a MIDI source may
// (4096): a tempo change every 16th near 120 BPM and a meter change every two
// bars, over 126 bars.
Source busyConductor()
{
    constexpr std::int64_t meterEvents = 64;
    // The tempo events take whatever the 64 meter events leave of 4096, which is 4032 events
    // spaced 120 ticks apart.
    constexpr std::int64_t tempoEvents = 4096 - meterEvents;
    std::vector<MetaEvent> events;
    for (std::int64_t i = 0; i < tempoEvents; ++i)
        events.push_back (makeTempoEvent (i * 120, static_cast<std::uint32_t> (480000 + (i * 37) % 40000)));
    for (std::int64_t i = 0; i < meterEvents; ++i)
        events.push_back (makeMeterEvent (i * 7680, static_cast<std::uint8_t> (i % 2 == 0 ? 4 : 7), 2));
    return test::midiSource (test::evenNotes (64, 480, 240, 48), events, 0.0, "conductor.mid");
}

// 90 s of audio at the smallest hop: 3876 frames with changing features.
Source ninetySecondsOfAudio (int index)
{
    auto frames = test::framesOver (90.0);
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        auto& frame = frames[i];
        // Phase runs from 0 to 42/43 and repeats every 43 frames. The offset of 7 frames per stem
        // keeps the stems out of step: stem 2's frame 0 has phase 14/43.
        const auto phase = static_cast<float> ((i + static_cast<std::size_t> (index) * 7) % 43) / 43.0f;
        frame.rms = 0.05f + 0.2f * phase;
        frame.onset = i % 11 == 0 ? 0.9f : 0.05f * phase;
        frame.lowOnset = i % 22 == 0 ? 0.8f : 0.0f;
        frame.centroid = 0.1f + 0.05f * phase;
        frame.flatness = 0.2f * phase;
        frame.clarity = 0.6f;
        frame.chroma[i % 12] = 0.5f + phase;
        frame.chroma[(i + 4) % 12] = 0.3f;
        frame.chroma[(i + 7) % 12] = 0.4f;
        frame.bassChroma[(i / 48) % 12] = 0.7f;
        frame.registerBands[(i / 5) % 12] = 0.3f + phase;
    }
    return test::audioSource (std::move (frames), 90.0, { 120.0, 0.7, 0.0 }, "stem" + juce::String (index) + ".wav");
}

void analyseFifteenStemsAndABusyConductor (benchmark::State& state)
{
    std::vector<Source> sources { busyConductor() };
    for (int i = 0; i < 15; ++i)
        sources.push_back (ninetySecondsOfAudio (i));

    for (auto _ : state)
    {
        auto dna = analyseTrackDna (sources, 0.0, -1);
        benchmark::DoNotOptimize (dna.bars.data());
    }
}
BENCHMARK (analyseFifteenStemsAndABusyConductor)->Unit (benchmark::kMillisecond);

void analyseSixteenBarLoop (benchmark::State& state)
{
    const std::vector<Source> sources { test::sixteenBarLoop() };
    for (auto _ : state)
    {
        auto dna = analyseTrackDna (sources, 0.0, -1);
        benchmark::DoNotOptimize (dna.bars.data());
    }
}
BENCHMARK (analyseSixteenBarLoop)->Unit (benchmark::kMicrosecond);
} // namespace
