#pragma once

// Analysed sessions for the composer's tests and benchmarks: the real analysis
// of a 16-bar MIDI loop, of an audio-only loop and of a 256-bar MIDI source of
// 8192 notes, ready to be composed on.

#include "engine/records/SessionState.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace quorelle::test
{

inline SessionState analysedSession (std::vector<Source> sources)
{
    SessionState session;
    session.sources = std::move (sources);
    session.analysis = analyseTrackDna (session.sources, 0.0, -1);
    return session;
}

inline SessionState analysedMidiLoop()
{
    return analysedSession ({ sixteenBarLoop() });
}

// Eight seconds at 120 BPM (four bars): a C minor chord over a C bass, an onset
// on every eighth note and a low onset on every beat. At a clarity of 1 the
// centre is confirmed; at 0 it is not, and the composer falls back on open
// fifths.
inline Source audioLoop (float clarity = 1.0f)
{
    constexpr double seconds = 8.0;
    auto frames = framesOver (seconds);
    for (auto& frame : frames)
    {
        soundPitchClasses (frame, { 0, 3, 7 }, 0, clarity);
        frame.rms = 0.3f;
        const auto eighths = frame.time * 4.0;
        const bool onEighth = eighths - std::floor (eighths) < 0.02;
        frame.onset = onEighth ? 1.0f : 0.05f;
        frame.lowOnset = onEighth && std::fmod (frame.time, 0.5) < 0.01 ? 1.0f : 0.0f;
    }
    return audioSource (std::move (frames), seconds, {}, "loop.wav");
}

inline SessionState analysedAudioLoop (float clarity = 1.0f)
{
    return analysedSession ({ audioLoop (clarity) });
}

// 256 bars of drums, bass, chords and a lead over eight changing roots: 32
// notes a bar, 8192 in all, the most one source may hold.
inline Source longMidiSource()
{
    struct Part
    {
        int count;          // notes per bar
        std::int64_t every; // ticks from one note to the next
        std::int64_t length;
        int channel;
        int velocity;
    };
    const Part hats { 8, 480, 60, 10, 70 }, kicks { 4, 960, 120, 10, 110 }, bass { 8, 480, 400, 2, 96 },
        chord { 3, 0, 3840, 3, 70 }, lead { 9, 420, 300, 1, 90 };
    const int roots[] = { 45, 41, 48, 43, 45, 40, 41, 43 };
    const int chordIntervals[] = { 0, 3, 7 };

    std::vector<Note> notes;
    const auto play = [&notes] (const Part& part, std::int64_t barStart, auto pitchOf)
    {
        for (int i = 0; i < part.count; ++i)
        {
            const auto start = barStart + i * part.every;
            notes.push_back (note (start, start + part.length, pitchOf (i), part.velocity, part.channel));
        }
    };
    for (int bar = 0; bar < 256; ++bar)
    {
        const auto barStart = static_cast<std::int64_t> (bar) * 3840;
        const int root = roots[bar % 8];
        play (hats, barStart, [] (int) { return 42; });
        play (kicks, barStart, [] (int i) { return i % 2 ? 38 : 36; });
        play (bass, barStart, [root] (int) { return root - 12; });
        play (chord, barStart, [&] (int i) { return root + 12 + chordIntervals[i]; });
        play (lead, barStart, [root, bar] (int i) { return root + 24 + ((i + bar) * 5) % 12; });
    }
    return midiSource (notes, { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) }, 0.0, "long.mid");
}

} // namespace quorelle::test
