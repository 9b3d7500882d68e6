#pragma once

// Builds audio for tests and benchmarks: signals in memory, encoded with JUCE's
// writers (WAV, AIFF, FLAC), plus the small compressed files committed under
// tests/fixtures/audio (made by scripts/make-audio-fixtures.sh).

#include "support/SmfBuilder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace quorelle::test
{

// Planar float samples at one rate.
struct Pcm
{
    double rate = 44100.0;
    std::vector<std::vector<float>> channels;

    int frames() const { return channels.empty() ? 0 : static_cast<int> (channels.front().size()); }
};

Pcm silence (double rate, int channelCount, double seconds);

// Adds a sine to every channel (or only to `channel`).
void addSine (Pcm& pcm, double frequencyHz, float amplitude, int channel = -1);

Pcm sine (double frequencyHz, double seconds, double rate, float amplitude = 0.5f, int channelCount = 1);

// A click on every beat: a 60 Hz thump and a burst of noise, both decaying
// within 40 ms. Noise from a fixed seed, so the file is the same every run.
Pcm clickTrack (double bpm, double seconds, double rate, int channelCount = 1);

// One struck sound of a family the analysis meets: a drum hit (a low thump
// under a burst of noise, both gone within 60 ms), a bass note (three decaying
// partials) or a piano note (seven decaying partials and a click of the hammer).
enum class Strike
{
    drum,
    bass,
    piano
};

struct StruckNote
{
    double seconds; // where its attack starts
    Strike kind;
    int pitch = 0; // MIDI, for bass and piano
};

// A mono take of `seconds` at `rate` sounding `notes` over silence. Noise from
// a fixed seed, so the take is the same every run.
Pcm struckNotes (const std::vector<StruckNote>& notes, double seconds, double rate);

// Encodes with one of JUCE's writers; 32 bits in a WAV file means float.
Bytes encode (juce::AudioFormat& format, const Pcm& pcm, int bitsPerSample);
Bytes wavBytes (const Pcm& pcm, int bitsPerSample = 16);
Bytes aiffBytes (const Pcm& pcm, int bitsPerSample = 16);
Bytes flacBytes (const Pcm& pcm, int bitsPerSample = 16);

// A file of tests/fixtures/audio.
juce::File committedAudioFixture (const juce::String& name);
Bytes readBytes (const juce::File& file);

// The offset of a WAV file's first "data" chunk body (for patching headers).
std::size_t wavDataOffset (const Bytes& wav);

} // namespace quorelle::test
