/*
 * Times importing one generated standard MIDI file of 8192 notes in two ways: parsing its bytes
 * straight from memory, and running the full import on the same bytes written to a scratch file.
 * The gap between the two results is what going through the file adds to the parse.
 */
#include "engine/import/MidiImport.h"
#include "engine/import/SourceImport.h"
#include "support/ScratchFolder.h"
#include "support/SmfBuilder.h"

#include <benchmark/benchmark.h>

namespace
{
// 8192 notes over 256 bars of 4/4 (32 per bar), spread over four tracks with a
// tempo and meter track, controllers and bends: the largest file an import accepts.
quorelle::test::Bytes largestAcceptedFile()
{
    using quorelle::test::TrackBuilder;
    // 960 ticks a quarter note, so a bar of 4/4 is 3840 ticks and each of the eight steps of a bar
    // below is an eighth of 480 ticks.
    quorelle::test::SmfBuilder file (960);

    TrackBuilder conductor;
    conductor.tempo (0, 500000).timeSignature (0, 4, 2);
    // Fifteen tempo changes, at bars 16 to 240, each 100 microseconds a quarter shorter per bar
    // number: bar 16 gets 498400, bar 240 gets 476000.
    for (std::uint32_t bar = 16; bar < 256; bar += 16)
        conductor.tempo (bar * 3840, 500000 - bar * 100);
    file.track (conductor);

    for (int voice = 0; voice < 4; ++voice)
    {
        TrackBuilder track;
        // Voices 0 to 2 play on channels 1 to 3, and voice 3 plays on channel 10.
        const int channel = voice == 3 ? 10 : voice + 1;
        for (std::uint32_t bar = 0; bar < 256; ++bar)
            for (std::uint32_t step = 0; step < 8; ++step)
            {
                // The 7-tick offset per voice keeps the four voices from starting on the same
                // tick. Each note lasts 400 ticks, inside its 480-tick step, and its pitch cycles
                // through twelve semitones above 36, 48, 60 or 72.
                const auto start = bar * 3840 + step * 480 + static_cast<std::uint32_t> (voice) * 7;
                track.note (start, start + 400, channel, 36 + voice * 12 + static_cast<int> ((bar + step) % 12), 100);
                if (step % 4 == 0)
                    track.controller (start, channel, 1, static_cast<int> ((bar + step) % 128));
            }
        file.track (track);
    }
    return file.bytes();
}

void importLargeMidiFromMemory (benchmark::State& state)
{
    const auto bytes = largestAcceptedFile();
    for (auto _ : state)
    {
        quorelle::Source source;
        // A fresh source each iteration makes every parse start from an empty one.
        quorelle::readMidiSource (bytes.data(), bytes.size(), source, 0.0, {});
        benchmark::DoNotOptimize (source.notes.data());
    }
}
BENCHMARK (importLargeMidiFromMemory)->Unit (benchmark::kMillisecond);

void importLargeMidiFile (benchmark::State& state)
{
    // The file is written once, before timing, so only the import is measured.
    const quorelle::test::ScratchFolder folder;
    const auto file = folder.write ("large.mid", largestAcceptedFile());
    for (auto _ : state)
    {
        auto source = quorelle::importSource (file, 0.0, {});
        benchmark::DoNotOptimize (source.notes.data());
    }
}
BENCHMARK (importLargeMidiFile)->Unit (benchmark::kMillisecond);
} // namespace
