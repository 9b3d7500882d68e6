#pragma once

// Builds audio for tests and benchmarks: signals in memory, encoded with JUCE's
// writers (WAV, AIFF, FLAC, Ogg Vorbis), plus the small compressed files
// committed under tests/fixtures/audio (made by scripts/make-audio-fixtures.sh),
// and patches to their headers.

#include "support/SmfBuilder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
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

// A drum pulse of `seconds` at 22050 Hz: a kick (a sine gliding from 130 to 48
// Hz under a short click) and a hat (a burst of high-passed noise) on every
// beat at `bpm`, and a softer hat `offBeat` beats after each beat (none when
// 0). Every sound rings until it has died away by 80 dB, so that no cut-off
// tail sounds as an onset of its own; the loudest sample is 0.7. Noise from
// `seed`.
Pcm drumPulse (double bpm, double offBeat, double seconds, std::uint64_t seed);

// The same with a hat at each of `offBeats` (beats after each beat, in
// ascending order: the straight sixteenths 0.25, 0.5 and 0.75, say), softer
// than the beat's (0.6) by default.
Pcm drumPulse (double bpm, const std::vector<double>& offBeats, double seconds, std::uint64_t seed,
               double offBeatLevel = 0.45);

// The root mean square of samples [from, to).
double rmsOf (const std::vector<float>& samples, std::size_t from, std::size_t to);

// The bytes as a block, for the engine's decoding.
juce::MemoryBlock blockOf (const Bytes& bytes);

// Encodes with one of JUCE's writers; 32 bits in a WAV file means float.
Bytes encode (juce::AudioFormat& format, const Pcm& pcm, int bitsPerSample);
Bytes wavBytes (const Pcm& pcm, int bitsPerSample = 16);
Bytes aiffBytes (const Pcm& pcm, int bitsPerSample = 16);
Bytes flacBytes (const Pcm& pcm, int bitsPerSample = 16);

// The reader that the format claiming the file's extension opens on the bytes
// by itself, without the decoding's checks around it; throws std::logic_error
// when there is no such format or it does not open them.
std::unique_ptr<juce::AudioFormatReader> ownReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::MemoryBlock& bytes);

// A file of tests/fixtures/audio.
juce::File committedAudioFixture (const juce::String& name);
Bytes readBytes (const juce::File& file);

// The offset of a WAV file's first "data" chunk body (for patching headers).
std::size_t wavDataOffset (const Bytes& wav);

Bytes oggVorbisBytes (const Pcm& pcm);

// Numbers in a file's bytes.
std::uint64_t bigEndian (const Bytes& bytes, std::size_t at, int count);
std::uint64_t littleEndian (const Bytes& bytes, std::size_t at, int count);
void putBigEndian (Bytes& bytes, std::size_t at, int count, std::uint64_t value);
void putLittleEndian (Bytes& bytes, std::size_t at, int count, std::uint64_t value);

// The first (or last) place a four-character tag appears, from `from` on;
// throws std::logic_error when it does not.
std::size_t findTag (const Bytes& bytes, const char* tag, std::size_t from = 0);
std::size_t findLastTag (const Bytes& bytes, const char* tag);

constexpr std::int64_t denseFlacFrameSamples = 65535;

// How `denseFlac` numbers and seals its frames, when not as an encoder would.
struct DenseFlacFrames
{
    // The samples of every frame but the last (1 to 65535).
    std::int64_t blockSize = denseFlacFrameSamples;
    // Each frame's number (or first sample's) lies this many blocks past the
    // one before: above 1 leaves a gap, which libFLAC's decoder fills with
    // silence (up to 50 blocks, at most 5 s).
    std::uint32_t blocksPerNumber = 1;
    // The headers number samples rather than frames, as in a stream of
    // variable block size.
    bool variableBlockSize = false;
    // The first this many frames end in a checksum one bit off.
    std::int64_t failingFrames = 0;
    // The first this many frames hold on every channel, in place of a
    // constant, a fixed predictor of order 2 from 127 and -128 with a
    // residual of nothing but zeros (in 5 bytes): the next sample, -383, is
    // past 8 bits. Their checksums hold, but libFLAC's decoder drops them
    // once it has decoded them, where a skip passes over them.
    std::int64_t overflowingFrames = 0;
    // The first this many frames lose the sync in their last subframe, whose
    // header's first bit, which must be 0, is 1: libFLAC's decoder has decoded
    // the seven before it when it drops the frame.
    std::int64_t unsyncedFrames = 0;

    static DenseFlacFrames failing (std::int64_t frames);
    static DenseFlacFrames overflowing (std::int64_t frames);
    static DenseFlacFrames unsynced (std::int64_t frames);
    static DenseFlacFrames skipping (std::int64_t blockSize, std::uint32_t blocksPerNumber,
                                     bool variableBlockSize = false);
};

// FLAC as dense as it gets, written frame by frame: `sampleFrames` sample
// frames on eight channels of 8 bits, in frames of 65535 (or as `frames`
// says; the last holds what is left) whose every subframe is one constant
// value, a quarter of full scale: 26 to 28 bytes a frame, as its number takes
// one to three (or more for large sample numbers), 49 to 51 where they
// overflow. The stream info gives no length, as a streamed encoder leaves it.
Bytes denseFlac (std::uint32_t rateHz, std::int64_t sampleFrames, const DenseFlacFrames& frames = {});

// The offsets of a FLAC file's frames: each sync code whose header's
// checksum holds (a frame's data holding one as well is unlikely enough for
// the files of tests).
std::vector<std::size_t> flacFrameOffsets (const Bytes& flac);
// Sets one bit off in the checksum that ends the frame at `frameIndex`: its
// header still reads, its data no longer checks.
void damageFlacFrame (Bytes& flac, std::size_t frameIndex);
// Puts `codedNumber` in place of the coded frame (or sample) number of the
// frame at `frameIndex`, and seals its header and the frame anew.
void recodeFlacFrameNumber (Bytes& flac, std::size_t frameIndex, const Bytes& codedNumber);

// Header patches that make a file claim `frames` sample frames (or MP3 frames)
// whatever it holds.
// FLAC: the stream info's 36-bit total sample count.
void claimFlacFrames (Bytes& flac, std::uint64_t frames);
// AIFF: the frame count of "COMM" and the length of "SSND", and the form's.
void claimAiffFrames (Bytes& aiff, std::uint64_t frames);
// WAV: the data chunk's length and the RIFF length.
void claimWavFrames (Bytes& wav, std::uint64_t frames, int bytesPerFrame);
// The frame count of an MP3 file's Info (or Xing) header.
void claimMp3Frames (Bytes& mp3, std::uint64_t mpegFrames);

// Ogg: ends the stream with one more page, empty, whose granule position the
// readers take as the stream's length (the last page's; the first audio page's
// tells where the stream starts, so it must not be the same page).
void claimOggGranule (Bytes& ogg, std::uint64_t granule);
// Ogg: sets the granule position of the stream's last page, and its checksum.
void setLastOggGranule (Bytes& ogg, std::uint64_t granule);
// Recomputes the checksum of the Ogg page of `size` bytes at `page`.
void sealOggPage (Bytes& ogg, std::size_t page, std::size_t size);

// The encoder delay and padding, in frames, that the LAME tag of an MP3 file
// records: 12 bits each, 141 bytes after the Info header's tag.
std::pair<std::int64_t, std::int64_t> lameDelayAndPadding (const Bytes& mp3);

// Where each Layer III frame of an MP3 file starts, walked by the lengths
// their headers give from the first byte after an ID3v2 tag, and the end of
// the last one; throws std::logic_error unless the frames run to the end.
std::vector<std::size_t> mp3FrameStarts (const Bytes& mp3);
// The sample frames one MP3 frame holds: 1152 for MPEG-1, 576 for MPEG-2 and
// MPEG-2.5.
std::int64_t mp3FramesPerMpegFrame (const Bytes& mp3);
// The sample rate of its first frame.
double mp3SampleRate (const Bytes& mp3);
// The file without its first frame, the Info header.
Bytes mp3WithoutInfoFrame (const Bytes& mp3);
// The file's MP3 frames after its Info header `copies` times over, behind that
// header counting them all. The first frame of a LAME stream takes nothing
// from the frames before it, so each copy decodes as the original does.
Bytes repeatedMp3 (const Bytes& mp3, int copies);

} // namespace quorelle::test
