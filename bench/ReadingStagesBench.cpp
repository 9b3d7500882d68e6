// The first stages of an audio import on five minutes of stereo 48 kHz 24-bit
// WAV (86 MB): reading the file, its content hash and the decoding with the
// resampling. Each stage is timed on its own, and the longest stretch between
// two polls of the cancellation test is measured in each (a cancel waits at
// most that long), counting the stretches from the start to the first poll and
// from the last poll to the end. Gaps are given in wall time, which a busy
// machine stretches, and in the stage's own thread CPU time (page faults
// included), the work between polls. Last, the decoding of small FLAC files
// whose headers claim six minutes at 192 kHz on eight channels.

#include "BenchAudioFiles.h"
#include "PollGaps.h"
#include "engine/import/AudioDecoding.h"
#include "engine/support/SourceFile.h"
#include "support/AudioFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
using quorelle::bench::PollTime;
using quorelle::bench::pollTimeNow;
using quorelle::bench::widenLargestGaps;

juce::File fiveMinuteWav()
{
    static const auto file = quorelle::bench::stereoWav (300);
    return file;
}

// Runs `stage` with a cancellation test that records the time of every poll
// and reports the stage's median time and its largest gaps over the runs.
void measureStage (benchmark::State& state, const std::function<void (const quorelle::CancelTest&)>& stage)
{
    std::vector<PollTime> times;
    times.reserve (1 << 16);
    std::vector<double> stageMs;
    double largestWall = 0.0, largestCpu = 0.0;
    std::size_t polls = 0;
    for (auto _ : state)
    {
        times.clear();
        times.push_back (pollTimeNow());
        stage (
            [&times]
            {
                times.push_back (pollTimeNow());
                return false;
            });
        times.push_back (pollTimeNow());
        widenLargestGaps (times, largestWall, largestCpu);
        stageMs.push_back (times.back().wallMs - times.front().wallMs);
        polls = times.size() - 2;
    }
    std::sort (stageMs.begin(), stageMs.end());
    state.counters["median_ms"] = stageMs[stageMs.size() / 2];
    state.counters["largest_gap_ms"] = largestWall;
    state.counters["largest_cpu_gap_ms"] = largestCpu;
    state.counters["polls"] = static_cast<double> (polls);
}

void readFiveMinuteWav (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    measureStage (state, [&] (const quorelle::CancelTest& test)
                  { benchmark::DoNotOptimize (quorelle::readSourceFile (file, test).getData()); });
}
BENCHMARK (readFiveMinuteWav)->Unit (benchmark::kMillisecond)->Iterations (9);

// As the import did before the hash followed the reading: one after the other.
void readThenHashFiveMinuteWav (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    measureStage (state,
                  [&] (const quorelle::CancelTest& test)
                  {
                      const auto bytes = quorelle::readSourceFile (file, test);
                      benchmark::DoNotOptimize (quorelle::contentHash (bytes, test));
                  });
}
BENCHMARK (readThenHashFiveMinuteWav)->Unit (benchmark::kMillisecond)->Iterations (9);

// As the import reads: each chunk hashed on a helper thread while the next is read.
void readAndHashFiveMinuteWav (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    measureStage (state, [&] (const quorelle::CancelTest& test)
                  { benchmark::DoNotOptimize (quorelle::readAndHashSourceFile (file, test).bytes.getData()); });
}
BENCHMARK (readAndHashFiveMinuteWav)->Unit (benchmark::kMillisecond)->Iterations (9);

void hashFiveMinuteWav (benchmark::State& state)
{
    const auto bytes = quorelle::readSourceFile (fiveMinuteWav());
    measureStage (state, [&] (const quorelle::CancelTest& test)
                  { benchmark::DoNotOptimize (quorelle::contentHash (bytes, test)); });
}
BENCHMARK (hashFiveMinuteWav)->Unit (benchmark::kMillisecond)->Iterations (9);

void hashFiveMinuteWavFromTheFile (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    measureStage (state, [&] (const quorelle::CancelTest& test)
                  { benchmark::DoNotOptimize (quorelle::contentHash (file, test)); });
}
BENCHMARK (hashFiveMinuteWavFromTheFile)->Unit (benchmark::kMillisecond)->Iterations (9);

void decodeFiveMinuteWav (benchmark::State& state)
{
    const auto file = fiveMinuteWav();
    const auto bytes = quorelle::readSourceFile (file);
    measureStage (state, [&] (const quorelle::CancelTest& test)
                  { benchmark::DoNotOptimize (quorelle::decodeAudio (file, bytes, test).mono.data()); });
}
BENCHMARK (decodeFiveMinuteWav)->Unit (benchmark::kMillisecond)->Iterations (9);

// Decoding of the compressed formats JUCE reads, on a minute of the same
// music (FLAC, Ogg Vorbis) or the committed second of MP3: a block of 32768
// frames is decoded between two polls.
juce::MemoryBlock encodedMinute (juce::AudioFormat& format)
{
    auto pcm = quorelle::test::clickTrack (124.0, 60.0, 44100.0, 2);
    for (const auto hz : { 110.0, 137.5, 165.0, 220.0 })
        quorelle::test::addSine (pcm, hz, 0.08f);
    const auto bytes = quorelle::test::encode (format, pcm, 16);
    return { bytes.data(), bytes.size() };
}

void decodeCompressed (benchmark::State& state, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto file = juce::File ("/bench").getChildFile (name);
    measureStage (state, [&] (const quorelle::CancelTest& test)
                  { benchmark::DoNotOptimize (quorelle::decodeAudio (file, bytes, test).mono.data()); });
}

void decodeMinuteOfFlac (benchmark::State& state)
{
    juce::FlacAudioFormat flac;
    decodeCompressed (state, "a.flac", encodedMinute (flac));
}
BENCHMARK (decodeMinuteOfFlac)->Unit (benchmark::kMillisecond)->Iterations (9);

void decodeMinuteOfOggVorbis (benchmark::State& state)
{
    juce::OggVorbisAudioFormat ogg;
    decodeCompressed (state, "a.ogg", encodedMinute (ogg));
}
BENCHMARK (decodeMinuteOfOggVorbis)->Unit (benchmark::kMillisecond)->Iterations (9);

void decodeSecondOfMp3 (benchmark::State& state)
{
    const auto fixture = quorelle::test::readBytes (quorelle::test::committedAudioFixture ("tone.mp3"));
    decodeCompressed (state, "a.mp3", { fixture.data(), fixture.size() });
}
BENCHMARK (decodeSecondOfMp3)->Unit (benchmark::kMillisecond)->Iterations (9);

// 300 frames of sound whose stream info claims 360 s (69 million frames): a
// decoding that believed the header would pad it with minutes of silence.
void decodeSixteenFlacsClaimingSixMinutes (benchmark::State& state)
{
    auto pcm = quorelle::test::silence (192000.0, 8, 0.0);
    for (auto& channel : pcm.channels)
        channel.assign (300, 0.5f);
    auto flac = quorelle::test::flacBytes (pcm, 16);
    const std::uint64_t claimed = 360 * 192000;
    flac[21] = static_cast<std::uint8_t> ((flac[21] & 0xf0) | ((claimed >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        flac[22 + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (claimed >> (8 * (3 - i)));
    const juce::MemoryBlock block (flac.data(), flac.size());
    for (auto _ : state)
        for (int file = 0; file < 16; ++file)
        {
            try
            {
                benchmark::DoNotOptimize (quorelle::decodeAudio (juce::File ("/bench/a.flac"), block, {}).energy);
            }
            catch (const std::runtime_error&)
            {
            }
        }
    state.counters["file_bytes"] = static_cast<double> (flac.size());
}
BENCHMARK (decodeSixteenFlacsClaimingSixMinutes)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace
