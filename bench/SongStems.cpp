/*
 * Renders synthetic song stems as stereo 16-bit 48 kHz WAV files in the temporary directory and
 * returns their paths. Each index picks one of twelve generated instruments, and the indices from
 * twelve on repeat them an octave higher. Stem::at builds each sample from the beat position at
 * 124 bpm over a four-bar chord loop, and renderStem writes the samples one second at a time. A
 * file already larger than its raw sample data is reused without rendering it again.
 */
#include "SongStems.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace quorelle::bench
{
namespace
{
constexpr double rateHz = 48000.0;
constexpr double bpm = 124.0;
// About 0.484 s per beat.
constexpr double beatSeconds = 60.0 / bpm;
constexpr double twoPi = 6.283185307179586;
constexpr int instruments = 12;

// A minor, F, C, G: one chord a bar, as MIDI roots with their triads.
constexpr int chordRoots[] = { 57, 53, 48, 55 };
// Semitones from the root to the third: 3 for A minor in bar 0, and 4 for the major chords.
constexpr int minorThird[] = { 3, 4, 4, 4 };

double hz (double midiNote)
{
    // Equal temperament with note 69 at 440 Hz, so note 57 gives 220 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69.0) / 12.0);
}

struct Stem
{
    int instrument;
    int octaveShift;
    // Seeded per stem, so the noise instruments render the same way every time.
    std::mt19937_64 noise;

    // The top 53 bits divided by 2^53 give a value in [0, 1), which is then mapped to [-1, 1).
    float white() { return static_cast<float> (static_cast<double> (noise() >> 11) / 9007199254740992.0 * 2.0 - 1.0); }

    // One mono sample at time t (seconds).
    float at (double t)
    {
        const auto beat = t / beatSeconds;
        // The bar wraps over the four chords; at t = 10 s the beat is about 20.67, so the bar is 5
        // % 4 = 1, which is F (53).
        const auto bar = static_cast<int> (beat / 4.0) % 4;
        const auto inBeat = beat - std::floor (beat);
        const auto root = chordRoots[bar] + 12 * octaveShift;
        const auto third = root + minorThird[bar];
        const auto fifth = root + 7;
        const auto tone = [t] (double note, double level) { return level * std::sin (twoPi * hz (note) * t); };
        const auto decay = [] (double since, double rate) { return std::exp (-since * rate); };
        const auto sinceBeat = inBeat * beatSeconds;
        // These are the phases within the current eighth and sixteenth, each from 0 to 1.
        const auto eighth = beat * 2.0 - std::floor (beat * 2.0);
        const auto sixteenth = beat * 4.0 - std::floor (beat * 4.0);
        switch (instrument)
        {
        case 0: // kick on every beat, a falling sine
            // The phase's rate is 45 + 900·e^(-30s) Hz, so the pitch falls from 945 Hz to about 45
            // Hz after the hit.
            return static_cast<float> (0.8 * decay (sinceBeat, 9.0) *
                                       std::sin (twoPi * (45.0 * sinceBeat + 30.0 * (1.0 - decay (sinceBeat, 30.0)))));
        case 1: // snare on two and four
            // Beats 1 and 3, counted from 0, are the second and fourth beats of the bar.
            if (static_cast<int> (beat) % 2 == 1)
                return static_cast<float> (decay (sinceBeat, 18.0) *
                                           (0.4 * white() + tone (54 + octaveShift * 12, 0.3)));
            return 0.0f;
        case 2: // closed hats on the eighths
            // eighth·beatSeconds/2 is the number of seconds since the eighth began.
            return static_cast<float> (0.25 * decay (eighth * beatSeconds / 2.0, 60.0) * white());
        case 3: // bass on the eighths, the root with two harmonics
            return static_cast<float> (decay (eighth * beatSeconds / 2.0, 6.0) *
                                       (tone (root - 24, 0.5) + tone (root - 12, 0.2) + tone (root - 5, 0.1)));
        case 4: // pad: the triad, swelling over each bar
        {
            // Ramps from 0 to 1 over the first two beats of each bar, then holds at 1.
            const auto swell = std::min (1.0, std::fmod (beat, 4.0) / 2.0);
            return static_cast<float> (swell * (tone (root, 0.12) + tone (third, 0.12) + tone (fifth, 0.12)));
        }
        case 5: // lead: chord tones on the sixteenths, a rest every fourth
        {
            // Counts the sixteenths of the bar from 0 to 15; steps 3, 7, 11 and 15 are rests.
            const int step = static_cast<int> (beat * 4.0) % 16;
            if (step % 4 == 3)
                return 0.0f;
            const int notes[] = { root + 12, third + 12, fifth + 12, root + 24 };
            return static_cast<float> (decay (sixteenth * beatSeconds / 4.0, 10.0) * tone (notes[step % 4], 0.3));
        }
        case 6: // keys: stabs on the off-beats
            // Sounds only in the first half of the off-beat eighth.
            if (eighth >= 0.5 || static_cast<int> (beat * 2.0) % 2 == 0)
                return 0.0f;
            return static_cast<float> (decay (eighth * beatSeconds / 2.0, 12.0) *
                                       (tone (root + 12, 0.15) + tone (third + 12, 0.15) + tone (fifth, 0.15)));
        case 7: // strings: the triad with vibrato
        {
            const auto vibrato = 0.15 * std::sin (twoPi * 5.5 * t);
            return static_cast<float> (tone (root - 12 + vibrato, 0.1) + tone (third + vibrato, 0.1) +
                                       tone (fifth + vibrato, 0.1));
        }
        case 8: // arpeggio two octaves up
        {
            const int notes[] = { root + 24, third + 24, fifth + 24, third + 24 };
            return static_cast<float> (decay (sixteenth * beatSeconds / 4.0, 25.0) *
                                       tone (notes[static_cast<int> (beat * 4.0) % 4], 0.25));
        }
        case 9: // sub bass, whole bars
            // For A minor this is 57 − 36 = 21, which is 27.5 Hz.
            return static_cast<float> (tone (root - 36, 0.5));
        case 10: // shaker on the sixteenths
            return static_cast<float> (0.1 * decay (sixteenth * beatSeconds / 4.0, 40.0) * white());
        default: // voice: a phrase of two bars in four, vowel-like partials
        {
            // Blocks of eight beats alternate, so the voice sings two bars and then rests for two.
            if (static_cast<int> (beat / 8.0) % 2 == 1)
                return 0.0f;
            const auto note = (static_cast<int> (beat) % 2 == 0 ? fifth : third) + 0.2 * std::sin (twoPi * 5.0 * t);
            return static_cast<float> (tone (note, 0.25) + tone (note + 12, 0.08) + tone (note + 19, 0.05));
        }
        }
    }
};

juce::File renderStem (int index, int seconds)
{
    const auto target =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("quorelle-stem-" + juce::String (index) + "-" + juce::String (seconds) + "s.wav");
    // Four bytes per frame for 16-bit stereo, 57.6 MB for 300 s; any file bigger than that also
    // holds a header and is taken as a finished render.
    const auto expectedBytes = static_cast<juce::int64> (seconds * rateHz) * 4;
    if (target.getSize() > expectedBytes)
        return target;

    target.deleteFile();
    auto* stream = new juce::FileOutputStream (target);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rateHz, 2, 16, {}, 0));
    // Index 12 gives instrument 0 with octaveShift 1; the seed is index + 1.
    Stem stem { index % instruments, index / instruments, std::mt19937_64 (static_cast<std::uint64_t> (index + 1)) };
    const auto framesPerSecond = static_cast<int> (rateHz);
    std::vector<float> left (static_cast<std::size_t> (framesPerSecond));
    std::vector<float> right (left.size());
    // Gives pans from 0.3 to 0.7 in steps of 0.1; the left channel takes 1 − pan of the sample.
    const auto pan = 0.3 + 0.4 * (index % 5) / 4.0; // each stem placed a little apart
    for (int second = 0; second < seconds; ++second)
    {
        for (int i = 0; i < framesPerSecond; ++i)
        {
            // Each frame's time in seconds is its second plus i/48000.
            const auto value = stem.at (second + i / rateHz);
            left[static_cast<std::size_t> (i)] = static_cast<float> (value * (1.0 - pan));
            right[static_cast<std::size_t> (i)] = static_cast<float> (value * pan);
        }
        const float* planes[] = { left.data(), right.data() };
        writer->writeFromFloatArrays (planes, 2, framesPerSecond);
    }
    return target;
}
} // namespace

juce::StringArray songStems (int count, int seconds)
{
    juce::StringArray files;
    // Renders in index order, reusing any file already complete.
    for (int i = 0; i < count; ++i)
        files.add (renderStem (i, seconds).getFullPathName());
    return files;
}

} // namespace quorelle::bench
