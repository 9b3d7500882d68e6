#pragma once

// Hand-made analyses and sessions for composer tests and benchmarks: a regular
// bar grid with its harmony, a confirmed centre and a tempo map, ready to be
// composed on. Fields the builder does not cover are set on the built record.

#include "engine/records/SessionState.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"
#include "support/SourceFixtures.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace quorelle::test
{

class TrackDnaBuilder
{
public:
    // 16 bars of 4/4 at 120 BPM, centre C confirmed (0.9), no mode, a set with a
    // MIDI source, no harmony, phrase starts every four bars.
    TrackDnaBuilder()
    {
        dna.hash = "fixture-analysis";
        dna.bpm = 120.0;
        dna.bpmConfidence = 1.0;
        dna.tonic = 0;
        dna.tonicConfidence = 0.9;
        dna.audioOnly = false;
        bars (16);
    }

    // A regular grid of bars of one meter; sets the length, one empty harmony
    // entry per bar, the tempo and meter map and phrase starts every four bars.
    TrackDnaBuilder& bars (int count, int numerator = 4, int denominator = 4)
    {
        dna.bars.clear();
        dna.harmony.clear();
        dna.phraseStarts.clear();
        const auto barLength = barTicks (numerator, denominator);
        for (int b = 0; b < count; ++b)
        {
            Bar bar;
            bar.start = b * barLength;
            bar.end = bar.start + barLength;
            bar.beats = numerator;
            bar.ticksPerBeat = beatTicks (denominator);
            dna.bars.push_back (bar);
            BarHarmony harmony;
            harmony.start = bar.start;
            harmony.end = bar.end;
            dna.harmony.push_back (harmony);
            if (b % 4 == 0)
                dna.phraseStarts.push_back (bar.start);
        }
        dna.length = count * barLength;
        dna.phraseStarts.push_back (dna.length);
        dna.meterNumerator = numerator;
        dna.meterDenominator = denominator;
        meter = { numerator, denominator };
        return tempoMap();
    }

    // No bar grid and no harmony, only a length (profiles then stand in for the grids).
    TrackDnaBuilder& withoutBars (std::int64_t length)
    {
        dna.bars.clear();
        dna.harmony.clear();
        dna.phraseStarts = { length };
        dna.length = length;
        return *this;
    }

    TrackDnaBuilder& bpm (double value)
    {
        dna.bpm = value;
        return tempoMap();
    }

    TrackDnaBuilder& tonic (int pitchClass, double confidence)
    {
        dna.tonic = pitchClass;
        dna.tonicConfidence = confidence;
        return *this;
    }

    TrackDnaBuilder& mode (int scale, double confidence)
    {
        dna.mode = scale;
        dna.modeConfidence = confidence;
        return *this;
    }

    TrackDnaBuilder& audioOnly (bool value = true)
    {
        dna.audioOnly = value;
        return *this;
    }

    // The same chord in every bar's harmony: weight 1 on each pitch class given.
    TrackDnaBuilder& chordEverywhere (std::initializer_list<int> pitchClasses)
    {
        for (std::size_t b = 0; b < dna.harmony.size(); ++b)
            chord (b, pitchClasses);
        return *this;
    }

    TrackDnaBuilder& chord (std::size_t bar, std::initializer_list<int> pitchClasses)
    {
        auto& harmony = dna.harmony.at (bar);
        harmony.chroma.fill (0.0f);
        for (const auto pc : pitchClasses)
            harmony.chroma[static_cast<std::size_t> (pc)] = 1.0f;
        harmony.root = pitchClasses.size() > 0 ? *pitchClasses.begin() : -1;
        return *this;
    }

    TrackDnaBuilder& withoutHarmony()
    {
        dna.harmony.clear();
        return *this;
    }

    TrackDna build() const { return dna; }

private:
    TrackDnaBuilder& tempoMap()
    {
        dna.tempoMap.clear();
        const auto microseconds = static_cast<std::uint32_t> (60000000.0 / dna.bpm + 0.5);
        dna.tempoMap.push_back (makeTempoEvent (0, microseconds));
        std::uint8_t power = 0;
        while ((1 << power) < meter.second)
            ++power;
        dna.tempoMap.push_back (makeMeterEvent (0, static_cast<std::uint8_t> (meter.first), power));
        return *this;
    }

    TrackDna dna;
    std::pair<int, int> meter { 4, 4 };
};

// A MIDI source holding exactly these notes (sorted, no file behind it, so
// even notes no file could carry stay as given), placed at an offset.
inline Source rawSource (std::vector<Note> notes, std::int64_t offset = 0)
{
    Source source;
    source.name = "raw.mid";
    source.kind = midiSourceKind;
    source.offset = offset;
    source.length = notes.empty() ? 1 : notes.back().end;
    for (const auto& n : notes)
        source.length = std::max (source.length, n.end);
    source.notes = std::move (notes);
    sortNotes (source.notes);
    return source;
}

// A session ready to compose on the analysis: sources available, no result yet.
inline SessionState sessionWith (TrackDna analysis, std::vector<Source> sources = {})
{
    SessionState session;
    session.analysis = std::move (analysis);
    session.sources = std::move (sources);
    return session;
}

} // namespace quorelle::test
