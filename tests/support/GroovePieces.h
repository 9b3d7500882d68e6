#pragma once

// Whole MIDI pieces with a known feel for the composer's timing: a band playing
// a twelve-bar blues in A at 120 BPM in 4/4, straight or swung at the eighth or
// at the sixteenth, optionally holding its last chord a few ticks past the
// final bar line.

#include "support/SourceFixtures.h"

#include <cstdint>
#include <vector>

namespace quorelle::test
{

struct GroovePiece
{
    int bars = 12;
    // The note pair that carries the feel: 960 ticks for eighths, 480 for
    // sixteenths; the pair's second note sits `offBeatTicks` after its first
    // (half the pair when straight, 634 of 960 for eighths swung at 66 %).
    std::int64_t pairTicks = 960;
    std::int64_t offBeatTicks = 480;
    std::int64_t tailTicks = 0; // the last chord rings this far past the last bar line
};

inline GroovePiece straightEighths()
{
    return {};
}

inline GroovePiece eighthsSwungAt66()
{
    GroovePiece piece;
    piece.offBeatTicks = 634;
    return piece;
}

inline GroovePiece sixteenthsInTriplets()
{
    GroovePiece piece;
    piece.pairTicks = 480;
    piece.offBeatTicks = 320;
    return piece;
}

inline std::vector<Note> groovePieceNotes (const GroovePiece& piece)
{
    constexpr std::int64_t bar = 3840, beat = 960;
    const int roots[] = { 45, 50, 45, 45, 50, 50, 45, 45, 52, 50, 45, 52 }; // A2, D3, E3
    const int leadScale[] = { 57, 60, 62, 63, 64, 67, 69 };
    std::vector<Note> notes;
    int leadStep = 0;
    for (int b = 0; b < piece.bars; ++b)
    {
        const auto s = b * bar;
        const int root = roots[b % 12];
        const bool last = b + 1 == piece.bars;
        for (auto pair = s; pair < s + bar; pair += piece.pairTicks)
        {
            notes.push_back (note (pair, pair + 60, 42, 80, 10));
            notes.push_back (note (pair + piece.offBeatTicks, pair + piece.offBeatTicks + 60, 42, 60, 10));
            const bool leadPlays = (pair - s) % (2 * beat) < beat; // beats one and three
            if (leadPlays)
                for (const auto at : { pair, pair + piece.offBeatTicks })
                {
                    notes.push_back (note (at, at + 200, leadScale[(leadStep * 3) % 7], 90, 1));
                    ++leadStep;
                }
        }
        notes.push_back (note (s, s + 120, 36, 110, 10));
        notes.push_back (note (s + 2 * beat, s + 2 * beat + 120, 36, 110, 10));
        notes.push_back (note (s + beat, s + beat + 120, 38, 100, 10));
        notes.push_back (note (s + 3 * beat, s + 3 * beat + 120, 38, 100, 10));

        const int walk[] = { 0, 4, 7, 9 };
        for (int q = 0; q < 4; ++q)
            notes.push_back (note (s + q * beat, s + q * beat + 400, root - 12 + walk[q], 96, 2));
        notes.push_back (
            note (s + 3 * beat + piece.offBeatTicks, s + 3 * beat + piece.offBeatTicks + 200, root - 12 + 10, 90, 2));

        for (const int interval : { 0, 4, 7, 10 })
        {
            const int pitch = root + 12 + interval;
            notes.push_back (note (s, s + 600, pitch, 70, 3));
            notes.push_back (note (s + beat + piece.offBeatTicks, s + beat + piece.offBeatTicks + 300, pitch, 64, 3));
            notes.push_back (note (s + 2 * beat, s + bar + (last ? piece.tailTicks : 0), pitch, 70, 3));
        }
    }
    return notes;
}

inline Source groovePiece (const GroovePiece& piece)
{
    return midiSource (groovePieceNotes (piece), { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) }, 0.0,
                       "groove.mid");
}

} // namespace quorelle::test
