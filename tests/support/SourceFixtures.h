#pragma once

// Hand-made sources for the analysis: MIDI sources built from notes and
// conductor events through the real MIDI reader, and audio sources built from
// feature frames the way the audio import leaves them.

#include "engine/import/MidiImport.h"
#include "engine/support/SourceFile.h"
#include "engine/records/SourceRecords.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timeline.h"
#include "support/SmfBuilder.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace quorelle::test
{

inline Note note (std::int64_t start, std::int64_t end, int pitch, int velocity = 100, int channel = 1)
{
    return { start, end, pitch, velocity, channel };
}

// `count` notes of one pitch, one every `spacing` ticks, each `length` long.
inline std::vector<Note> evenNotes (int count, std::int64_t spacing, std::int64_t length, int pitch,
                                    std::int64_t first = 0, int channel = 1, int velocity = 100)
{
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (note (first + i * spacing, first + i * spacing + length, pitch, velocity, channel));
    return notes;
}

inline std::vector<Note> joined (std::initializer_list<std::vector<Note>> parts)
{
    std::vector<Note> notes;
    for (const auto& part : parts)
        notes.insert (notes.end(), part.begin(), part.end());
    return notes;
}

// The bytes of a type 1 file at 960 ticks per quarter: a conductor track with
// the events, then one track with the notes.
inline Bytes midiFileBytes (const std::vector<Note>& notes, const std::vector<MetaEvent>& conductor = {})
{
    SmfBuilder file (960);
    TrackBuilder conductorTrack;
    for (const auto& event : conductor)
    {
        const auto* raw = event.message.getRawData();
        conductorTrack.raw (static_cast<std::uint32_t> (event.tick), Bytes (raw, raw + event.message.getRawDataSize()));
    }
    file.track (conductorTrack);

    TrackBuilder noteTrack;
    for (const auto& n : notes)
        noteTrack.note (static_cast<std::uint32_t> (n.start), static_cast<std::uint32_t> (n.end), n.channel, n.pitch,
                        n.velocity);
    file.track (noteTrack);
    return file.bytes();
}

// A MIDI source exactly as importing such a file gives it (hash of its bytes).
inline Source midiSource (const std::vector<Note>& notes, const std::vector<MetaEvent>& conductor = {},
                          double hostBpm = 0.0, const juce::String& name = "fixture.mid")
{
    const auto bytes = midiFileBytes (notes, conductor);
    Source source;
    source.path = "/fixtures/" + name;
    source.name = name;
    source.kind = midiSourceKind;
    source.hash = contentHash (bytes.data(), bytes.size());
    readMidiSource (bytes.data(), bytes.size(), source, hostBpm, {});
    return source;
}

// Frame times of an audio file of this length at the analysis rate and hop.
inline std::vector<FeatureFrame> framesOver (double durationSeconds, int hopSamples = 512)
{
    constexpr double analysisRate = 22050.0;
    const auto samples = static_cast<std::int64_t> (std::llround (durationSeconds * analysisRate));
    const auto count = std::max<std::int64_t> ((samples + hopSamples - 1) / hopSamples, 1);
    std::vector<FeatureFrame> frames (static_cast<std::size_t> (count));
    for (std::int64_t i = 0; i < count; ++i)
        frames[static_cast<std::size_t> (i)].time = static_cast<double> (i * hopSamples) / analysisRate;
    return frames;
}

// Steady harmonic material: every listed pitch class sounds in the chroma, the
// bass (when given) is the frame's most salient low pitch.
inline void soundPitchClasses (FeatureFrame& frame, const std::vector<int>& pitchClasses, int bassPitchClass = -1,
                               float clarity = 0.5f)
{
    for (const auto pc : pitchClasses)
        frame.chroma[static_cast<std::size_t> (pc)] = 1.0f;
    if (bassPitchClass >= 0)
        frame.bassChroma[static_cast<std::size_t> (bassPitchClass)] = 1.0f;
    frame.clarity = clarity;
}

struct AudioTiming
{
    double tempo = 120.0;
    double tempoConfidence = 0.7;
    double hostTempo = 0.0;
};

// An audio source as the audio import leaves it for these frames; its hash is
// taken over the frames, so different content gives a different hash.
inline Source audioSource (std::vector<FeatureFrame> frames, double durationSeconds, AudioTiming timing = {},
                           const juce::String& name = "fixture.wav")
{
    Source source;
    source.path = "/fixtures/" + name;
    source.name = name;
    source.kind = audioSourceKind;
    source.sampleRate = 44100.0;
    source.channels = 2;
    source.energy = 0.1;
    source.durationSeconds = durationSeconds;
    source.tempo = timing.tempo;
    source.estimatedTempo = timing.tempo;
    source.tempoConfidence = timing.tempoConfidence;
    source.hostTempo = timing.hostTempo;
    source.length = secondsToTicks (durationSeconds, {}, timing.tempo);

    juce::MemoryOutputStream content;
    content.writeDouble (durationSeconds);
    for (const auto& frame : frames)
    {
        content.writeDouble (frame.time);
        for (const auto value :
             { frame.rms, frame.onset, frame.lowOnset, frame.centroid, frame.flatness, frame.clarity })
            content.writeFloat (value);
        for (const auto* values : { &frame.chroma, &frame.bassChroma, &frame.registerBands })
            for (const auto value : *values)
                content.writeFloat (value);
    }
    source.hash = contentHash (content.getData(), content.getDataSize());
    source.features = std::move (frames);
    return source;
}

// A 16-bar loop: drums, bass, chords and a lead line.
inline Source sixteenBarLoop()
{
    std::vector<Note> notes;
    const int roots[] = { 45, 41, 48, 43 };
    for (std::int64_t bar = 0; bar < 16; ++bar)
    {
        const auto barStart = bar * 3840;
        const auto root = roots[bar % 4];
        for (std::int64_t step = 0; step < 16; ++step)
            notes.push_back (note (barStart + step * 240, barStart + step * 240 + 60, 42, 70, 10));
        for (std::int64_t beat = 0; beat < 4; ++beat)
            notes.push_back (note (barStart + beat * 960, barStart + beat * 960 + 120, beat % 2 ? 38 : 36, 110, 10));
        for (std::int64_t eighth = 0; eighth < 8; ++eighth)
            notes.push_back (note (barStart + eighth * 480, barStart + eighth * 480 + 400, root - 12, 96, 2));
        for (const int interval : { 0, 3, 7 })
            notes.push_back (note (barStart, barStart + 3840, root + 12 + interval, 70, 3));
        for (std::int64_t step = 0; step < 6; ++step)
            notes.push_back (note (barStart + step * 640, barStart + step * 640 + 320,
                                   root + 24 + (static_cast<int> (step) * 5) % 12, 90, 1));
    }
    return midiSource (notes, { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) }, 0.0, "loop.mid");
}

} // namespace quorelle::test
