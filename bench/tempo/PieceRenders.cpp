/*
 * Builds known-timing test pieces and turns them into audio, MIDI and WAV files. Each pattern's
 * bar function fills a list of hits, placed in beats, for one bar. performance repeats that bar by
 * bar, converts beats to seconds and may loosen timing and level. renderCase sums sine partials
 * and noise bursts for every kept hit and scales the result to a fixed peak. midiOf writes the
 * same performance as a MIDI file and parses it back into a Source. Everything draws from one
 * generator seeded by the case, so the order of the draws fixes the result.
 */
#include "PieceRenders.h"

#include "engine/import/MidiImport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace quorelle::pieces
{

double uniform (std::mt19937_64& random)
{
    // 53 bits fit a double's mantissa exactly, so the product is exact and the largest result,
    // (2^53 - 1) * 2^-53, stays below 1.0.
    return static_cast<double> (random() >> 11) * 0x1.0p-53;
}

namespace
{
// These are MIDI note numbers, four to a row. Column 0 is the bass note and columns 1 to 3 are the
// upper voices. bar % 4 picks the row, so the harmony repeats every four bars.
const int chords[4][4] = { { 48, 60, 64, 67 }, { 45, 57, 60, 64 }, { 41, 57, 60, 65 }, { 43, 55, 59, 62 } };

// The parameters are ordered differently from Hit's fields, so this reorders them. Drum hits keep
// pitch 0 and length 0.
void add (std::vector<Hit>& hits, double beat, Voice voice, double level, int pitch = 0, double beats = 0.0)
{
    hits.push_back ({ beat, voice, pitch, beats, level });
}

// The bar index and the generator go unused, so every bar is identical. Beats count in quarter
// notes from the bar's start.
void rockDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    for (const auto b : { 0.0, 2.0, 2.5 })
        add (h, b, Voice::kick, 1.0);
    for (const auto b : { 1.0, 3.0 })
        add (h, b, Voice::snare, 0.9);
    for (int i = 0; i < 8; ++i)
        add (h, i * 0.5, Voice::hat, i % 2 == 0 ? 0.6 : 0.4);
}

void fourDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    for (int b = 0; b < 4; ++b)
    {
        add (h, b, Voice::kick, 1.0);
        add (h, b + 0.5, Voice::openHat, 0.5);
    }
    add (h, 1.0, Voice::snare, 0.7);
    add (h, 3.0, Voice::snare, 0.7);
}

void breakDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    for (const auto b : { 0.0, 0.75, 2.5 })
        add (h, b, Voice::kick, 1.0);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    add (h, 3.75, Voice::snare, 0.3);
    for (int i = 0; i < 16; ++i)
        add (h, i * 0.25, Voice::hat, i % 2 == 0 ? 0.5 : 0.25);
}

// `late` is how far into each beat the second hat falls. With 2/3, beat 1's off-beat hat lands at
// 1.667; with 0.625 it lands at 1.625.
void swungDrums (std::vector<Hit>& h, double late)
{
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 2.0, Voice::kick, 1.0);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    for (int b = 0; b < 4; ++b)
    {
        add (h, b, Voice::hat, 0.6);
        add (h, b + late, Voice::hat, 0.45);
    }
}

void shuffleDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    swungDrums (h, 2.0 / 3.0);
}

void swing625Drums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    swungDrums (h, 0.625);
}

void swing16Drums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 2.0, Voice::kick, 1.0);
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    for (int e = 0; e < 8; ++e)
    {
        add (h, e * 0.5, Voice::hat, 0.55);
        // Each eighth's second sixteenth moves from 0.25 to 0.5 * 2/3 ≈ 0.333 beats after the
        // eighth.
        add (h, e * 0.5 + 0.5 * 2.0 / 3.0, Voice::hat, 0.35);
    }
}

// Three beats, which matches the 6 eighths given for this pattern in the table.
void waltzDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 1.0, Voice::snare, 0.6);
    add (h, 2.0, Voice::snare, 0.6);
    for (int i = 0; i < 6; ++i)
        add (h, i * 0.5, Voice::hat, i % 2 == 0 ? 0.5 : 0.3);
}

void jigDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 1.5, Voice::snare, 0.7);
    // Eighths are grouped in threes, so the accents fall on i = 0 and i = 3, that is beats 0 and
    // 1.5.
    for (int i = 0; i < 6; ++i)
        add (h, i * 0.5, Voice::hat, i % 3 == 0 ? 0.6 : 0.35);
}

void halfTimeDrums (int, std::mt19937_64&, std::vector<Hit>& h)
{
    add (h, 0.0, Voice::kick, 1.0);
    add (h, 1.5, Voice::kick, 0.7);
    add (h, 2.0, Voice::snare, 1.0);
    for (int b = 0; b < 4; ++b)
        add (h, b, Voice::hat, 0.5);
}

// The first chord note goes to the bass at 0.8 of `level`; the other three go to the piano at 0.5.
// All four share the start and the length.
void chordAt (std::vector<Hit>& h, int bar, double beat, double beats, double level)
{
    for (int k = 0; k < 4; ++k)
        add (h, beat, k == 0 ? Voice::bass : Voice::piano, level * (k == 0 ? 0.8 : 0.5), chords[bar % 4][k], beats);
}

void pianoChords (int bar, std::mt19937_64&, std::vector<Hit>& h)
{
    for (int b = 0; b < 4; ++b)
        for (int k = 1; k < 4; ++k)
            add (h, b, Voice::piano, b == 0 ? 0.6 : 0.45, chords[bar % 4][k], 0.9);
    add (h, 0.0, Voice::bass, 0.8, chords[bar % 4][0], 1.9);
    add (h, 2.0, Voice::bass, 0.7, chords[bar % 4][0], 1.9);
}

void pianoArpeggio (int bar, std::mt19937_64&, std::vector<Hit>& h)
{
    const int order[] = { 1, 2, 3, 2 };
    // The notes follow the order 1, 2, 3, 2, and the second half of the bar is raised an octave.
    // For example, i = 5 plays column 2 plus 12.
    for (int i = 0; i < 8; ++i)
        add (h, i * 0.5, Voice::piano, i % 2 == 0 ? 0.55 : 0.4, chords[bar % 4][order[i % 4]] + 12 * (i / 4), 0.5);
    add (h, 0.0, Voice::bass, 0.8, chords[bar % 4][0], 3.9);
}

void pianoSwing (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    chordAt (h, bar, 0.0, 1.8, 0.8);
    chordAt (h, bar, 2.0, 1.8, 0.7);
    // Each bar takes eight draws to pick the octave-up notes. Any change to this count shifts
    // every later draw, including the jitter drawn in performance.
    for (int b = 0; b < 4; ++b)
        for (const auto late : { 0.0, 2.0 / 3.0 })
            add (h, b + late, Voice::piano, late == 0.0 ? 0.55 : 0.4,
                 chords[bar % 4][1 + static_cast<int> (random() % 3)] + 12, late == 0.0 ? 0.6 : 0.3);
}

void pianoWaltz (int bar, std::mt19937_64&, std::vector<Hit>& h)
{
    add (h, 0.0, Voice::bass, 0.9, chords[bar % 4][0], 0.95);
    for (const auto b : { 1.0, 2.0 })
        for (int k = 1; k < 4; ++k)
            add (h, b, Voice::piano, 0.45, chords[bar % 4][k], 0.9);
}

void ballad (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    chordAt (h, bar, 0.0, 3.9, 0.6);
    // The downbeat always sounds and takes no draw for the test, because of short-circuit
    // evaluation. Each other position sounds when the draw is not a multiple of 3, roughly two
    // times in three.
    for (const auto b : { 0.0, 1.5, 2.0, 3.0 })
        if (b == 0.0 || random() % 3 != 0)
            add (h, b, Voice::piano, 0.5, chords[bar % 4][1 + static_cast<int> (random() % 3)] + 12, 1.0);
}

void rockMix (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    rockDrums (bar, random, h);
    pianoArpeggio (bar, random, h);
}

void swingMix (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    shuffleDrums (bar, random, h);
    pianoSwing (bar, random, h);
}

void jigMix (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    jigDrums (bar, random, h);
    for (int i = 0; i < 6; ++i)
        add (h, i * 0.5, Voice::piano, i % 3 == 0 ? 0.55 : 0.4, chords[bar % 4][1 + i % 3] + 12, 0.5);
    add (h, 0.0, Voice::bass, 0.8, chords[bar % 4][0], 2.9);
}

// A dense band that changes from bar to bar: 16th hats and a piano on most
// 16ths, accents, kicks and ghost snares drawn afresh each bar.
void busyMix (int bar, std::mt19937_64& random, std::vector<Hit>& h)
{
    for (int i = 0; i < 16; ++i)
    {
        add (h, i * 0.25, Voice::hat, 0.2 + 0.4 * uniform (random));
        // The number of draws per sixteenth varies with earlier outcomes. Kicks can land only on
        // the beats (i % 4 == 0); everywhere else the hit is a ghost snare.
        if (random() % 3 != 0)
            add (h, i * 0.25, Voice::piano, 0.25 + 0.3 * uniform (random),
                 chords[bar % 4][1 + static_cast<int> (random() % 3)] + 12 * static_cast<int> (random() % 2), 0.25);
        if (random() % 4 == 0)
            add (h, i * 0.25, i % 4 == 0 ? Voice::kick : Voice::snare, 0.3 + 0.5 * uniform (random));
    }
    add (h, 1.0, Voice::snare, 0.9);
    add (h, 3.0, Voice::snare, 0.9);
    add (h, 0.0, Voice::bass, 0.8, chords[bar % 4][0], 3.9);
}

} // namespace

// Each entry gives the name, the bar length in eighths (6 means a three-beat bar), the swung flag
// and the bar function.
const std::array<Pattern, patternCount> patterns = { {
    { "rock", 8, false, rockDrums },
    { "four", 8, false, fourDrums },
    { "break", 8, false, breakDrums },
    { "shuffle", 8, true, shuffleDrums },
    { "swing625", 8, true, swing625Drums },
    { "swing16", 8, true, swing16Drums },
    { "waltz", 6, false, waltzDrums },
    { "jig68", 6, false, jigDrums },
    { "halftime", 8, false, halfTimeDrums },
    { "pianochords", 8, false, pianoChords },
    { "pianoarp", 8, false, pianoArpeggio },
    { "pianoswing", 8, true, pianoSwing },
    { "pianowaltz", 6, false, pianoWaltz },
    { "ballad", 8, false, ballad },
    { "rockmix", 8, false, rockMix },
    { "swingmix", 8, true, swingMix },
    { "jigmix", 6, false, jigMix },
    { "busymix", 8, false, busyMix },
} };

namespace
{
double hz (int pitch)
{
    // Equal temperament with note 69 at 440 Hz; for example, note 60 gives about 261.6 Hz.
    return 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
}

// A decaying sine from `start` with its frequency gliding from `fromHz` to `toHz`.
void addPartial (std::vector<float>& out, std::size_t start, std::size_t length, double fromHz, double toHz,
                 double glideSeconds, double amplitude, double decaySeconds, double releaseAt)
{
    // The phase is accumulated sample by sample rather than computed as 2πft, so the gliding
    // frequency stays continuous.
    double phase = 0.0;
    // Writing stops at the end of the buffer, so a hit near the end is cut short rather than
    // written out of range.
    for (std::size_t j = 0; j < length && start + j < out.size(); ++j)
    {
        const auto t = static_cast<double> (j) / rateHz;
        // The frequency falls exponentially toward toHz. For the kick (130 to 48 Hz, 0.03 s), it
        // is about 78 Hz after 30 ms.
        const auto f = toHz + (fromHz - toHz) * std::exp (-t / glideSeconds);
        phase += twoPi * f / rateHz;
        // A 2 ms linear attack avoids a click at the onset.
        auto envelope = amplitude * std::exp (-t / decaySeconds) * std::min (1.0, t / 0.002);
        // Past releaseAt, an extra 80 ms decay applies. Drum callers pass 1e9, so drums never
        // reach it.
        if (t > releaseAt)
            envelope *= std::exp (-(t - releaseAt) / 0.08);
        out[start + j] += static_cast<float> (envelope * std::sin (phase));
    }
}

void addNoise (std::vector<float>& out, std::size_t start, std::size_t length, double amplitude, double decaySeconds,
               bool highPassed, std::mt19937_64& random)
{
    double previous = 0.0;
    for (std::size_t j = 0; j < length && start + j < out.size(); ++j)
    {
        const auto t = static_cast<double> (j) / rateHz;
        const auto white = uniform (random) * 2.0 - 1.0;
        // Subtracting the previous white sample is a first-difference high-pass. The first sample
        // passes unchanged because `previous` starts at 0.
        const auto value = highPassed ? white - previous : white;
        previous = white;
        out[start + j] += static_cast<float> (amplitude * std::exp (-t / decaySeconds) * value);
    }
}

} // namespace

void render (const Hit& hit, double seconds, double secondsPerBeat, std::vector<float>& out, std::mt19937_64& random)
{
    // Hits pushed before zero are skipped.
    if (seconds < 0.0)
        return;
    const auto start = static_cast<std::size_t> (std::llround (seconds * rateHz));
    // Lengths are truncated to whole samples, while the start is rounded.
    const auto span = [] (double s) { return static_cast<std::size_t> (s * rateHz); };
    const auto level = hit.level;
    switch (hit.voice)
    {
    case Voice::kick:
        addPartial (out, start, span (0.35), 130.0, 48.0, 0.03, 0.8 * level, 0.15, 1e9);
        addNoise (out, start, span (0.01), 0.2 * level, 0.004, false, random);
        break;
    case Voice::snare:
        addNoise (out, start, span (0.25), 0.45 * level, 0.07, false, random);
        addPartial (out, start, span (0.15), 190.0, 180.0, 0.02, 0.35 * level, 0.04, 1e9);
        break;
    case Voice::hat:
        addNoise (out, start, span (0.08), 0.3 * level, 0.02, true, random);
        break;
    case Voice::openHat:
        addNoise (out, start, span (0.3), 0.25 * level, 0.09, true, random);
        break;
    case Voice::piano:
    case Voice::bass:
    {
        const auto f0 = hz (hit.pitch);
        const auto held = hit.beats * secondsPerBeat;
        // The sound rings 0.3 s past the held length, never longer than 2.5 s in total.
        const auto tail = std::min (held + 0.3, 2.5);
        // Decay time shrinks with pitch: 2.0 s at 220 Hz, and about 0.87 s at 880 Hz, clamped to
        // 0.3–3.0 s.
        const auto decay = std::clamp (2.0 * std::pow (220.0 / f0, 0.6), 0.3, 3.0);
        const int partials = hit.voice == Voice::bass ? 3 : 7;
        for (int n = 1; n <= partials; ++n)
        {
            // Partials are stretched slightly sharp. At n = 7 the factor is sqrt(1.0196) ≈ 1.0098.
            const auto f = n * f0 * std::sqrt (1.0 + 0.0004 * n * n);
            // The loop stops at the first partial above 8 kHz, which keeps all partials under the
            // 11025 Hz Nyquist limit.
            if (f > 8000.0)
                break;
            // Amplitude falls as n^-1.3 and higher partials decay faster. Release begins when the
            // held length ends.
            addPartial (out, start, span (tail), f, f, 1.0, 0.25 * level / std::pow (n, 1.3),
                        decay / (1.0 + 0.3 * (n - 1)), held);
        }
        if (hit.voice == Voice::piano)
            addNoise (out, start, span (0.006), 0.04 * level, 0.002, true, random);
        break;
    }
    }
}

std::vector<TimedHit> performance (const Case& c, std::mt19937_64& random)
{
    // jitterSeconds scales this unit normal draw, so it acts as the timing standard deviation.
    std::normal_distribution<double> jitter (0.0, 1.0);
    std::vector<TimedHit> played;
    const auto secondsPerBeat = 60.0 / c.bpm;
    const auto barBeats = c.pattern->quartersTimesTwo / 2.0;
    // A bar is generated only if it starts before the end. At 120 bpm a 4-beat bar lasts 2 s, so
    // 300 s gives 150 bars.
    for (int bar = 0; bar * barBeats * secondsPerBeat < c.seconds; ++bar)
    {
        std::vector<Hit> hits;
        // The bar function and the jitter share the generator, so any extra draw in a bar shifts
        // every later hit's timing.
        c.pattern->bar (bar, random, hits);
        for (const auto& hit : hits)
        {
            auto at = (bar * barBeats + hit.beat) * secondsPerBeat;
            auto shaped = hit;
            // A tight case draws nothing extra here. A loose one also scales each level by a
            // factor between 0.8 and 1.2.
            if (c.jitterSeconds > 0.0)
            {
                at += c.jitterSeconds * jitter (random);
                shaped.level *= 0.8 + 0.4 * uniform (random);
            }
            // Hits that jitter moved before zero, or that land at or past the end, are dropped.
            if (at >= 0.0 && at < c.seconds)
                played.push_back ({ shaped, at });
        }
    }
    return played;
}

std::vector<float> renderCase (const Case& c, const HitFilter& keep)
{
    std::vector<float> out (static_cast<std::size_t> (c.seconds * rateHz), 0.0f);
    // Because the generator is seeded here, the same case always gives the same audio.
    std::mt19937_64 random (c.seed);
    // performance finishes before any render call, so the filter and the render's noise draws
    // cannot move any hit's timing.
    for (const auto& played : performance (c, random))
        if (! keep || keep (played.hit))
            render (played.hit, played.seconds, 60.0 / c.bpm, out, random);
    // Starting from 1e-9 keeps a silent buffer from dividing by zero.
    float peak = 1e-9f;
    for (const auto v : out)
        peak = std::max (peak, std::abs (v));
    for (auto& v : out)
        v *= 0.7f / peak;
    return out;
}

quorelle::Source midiOf (const Case& c, const HitFilter& keep)
{
    // A fresh generator with the same seed produces the same performance that renderCase plays.
    std::mt19937_64 random (c.seed);
    juce::MidiMessageSequence track;
    // The tempo is given in microseconds per quarter note; 120 bpm gives 500000.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (std::llround (60e6 / c.bpm))), 0.0);
    const auto eighths = c.pattern->quartersTimesTwo;
    // Only 6-eighth patterns whose name contains "jig" get 6/8. Other patterns get eighths/2 over
    // 4, so the waltz gets 3/4.
    track.addEvent (eighths == 6 && std::string (c.pattern->name).find ("jig") != std::string::npos
                        ? juce::MidiMessage::timeSignatureMetaEvent (6, 8)
                        : juce::MidiMessage::timeSignatureMetaEvent (eighths / 2, 4),
                    0.0);
    // At 960 ticks per quarter, 120 bpm gives 1920 ticks a second.
    const auto ticksPerSecond = c.bpm / 60.0 * 960.0;
    double last = 0.0;
    for (const auto& played : performance (c, random))
    {
        if (keep && ! keep (played.hit))
            continue;
        const auto drum = played.hit.voice != Voice::piano && played.hit.voice != Voice::bass;
        // This table is indexed by Voice's order (kick, snare, hat, openHat). That is valid only
        // because `drum` excludes piano and bass.
        const int drumKeys[] = { 36, 38, 42, 46 };
        const auto key = drum ? drumKeys[static_cast<int> (played.hit.voice)] : played.hit.pitch;
        const auto channel = drum ? 10 : 1;
        // For example, level 0.9 gives velocity 99. The clamp keeps every note-on audible and in
        // range.
        const auto velocity = static_cast<juce::uint8> (std::clamp (std::lround (played.hit.level * 110.0), 1L, 127L));
        const auto on = std::round (played.seconds * ticksPerSecond);
        // Drums last 0.1 beat (96 ticks) and pitched notes last their own length, with a floor of
        // 20 ticks.
        const auto off = on + std::max (20.0, std::round ((drum ? 0.1 : played.hit.beats) * 960.0));
        track.addEvent (juce::MidiMessage::noteOn (channel, key, velocity), on);
        track.addEvent (juce::MidiMessage::noteOff (channel, key), off);
        last = std::max (last, off);
    }
    // Events were added per hit, so the note-offs are paired and the whole track sorted by time
    // before writing.
    track.updateMatchedPairs();
    track.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream bytes;
    file.writeTo (bytes, 1);
    quorelle::Source source;
    source.kind = quorelle::midiSourceKind;
    quorelle::readMidiSource (bytes.getData(), bytes.getDataSize(), source, 0.0, {});
    return source;
}

juce::File writeSamples (const juce::File& folder, const std::string& name, const std::vector<float>& samples,
                         double seconds)
{
    auto file = folder.getChildFile (juce::String (name) + ".wav");
    // JUCE's FileOutputStream writes after any existing content, so the old file is removed first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rateHz, 1, 32, {}, 0));
    const float* planes[] = { samples.data() };
    // The count is clipped to the buffer, so asking for more seconds than were rendered writes
    // only what exists.
    const auto count = std::min (samples.size(), static_cast<std::size_t> (std::llround (seconds * rateHz)));
    writer->writeFromFloatArrays (planes, 1, static_cast<int> (count));
    return file;
}

juce::File writeWav (const juce::File& folder, const Case& c, const HitFilter& keep)
{
    const auto samples = renderCase (c, keep);
    // The whole render, its last notes' tails included.
    return writeSamples (folder, c.name, samples, static_cast<double> (samples.size()) / rateHz);
}

void forEachOnThreads (std::size_t count, int threads, const std::function<void (std::size_t)>& job)
{
    std::atomic<std::size_t> next { 0 };
    std::mutex failureLock;
    std::exception_ptr failure;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (
            [&]
            {
                try
                {
                    // The atomic post-increment hands each index to exactly one thread.
                    for (auto i = next++; i < count; i = next++)
                        job (i);
                }
                catch (...)
                {
                    const std::lock_guard<std::mutex> hold (failureLock);
                    if (! failure)
                        failure = std::current_exception();
                    // After a failure, pushing `next` to `count` makes every thread stop once its
                    // current job ends. Only the first exception is kept.
                    next = count;
                }
            });
    for (auto& thread : pool)
        thread.join();
    // The exception is rethrown only after every thread has joined.
    if (failure)
        std::rethrow_exception (failure);
}

} // namespace quorelle::pieces
