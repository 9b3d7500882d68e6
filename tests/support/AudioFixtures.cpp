/*
 * Builds audio test fixtures in memory and edits their bytes. It synthesizes PCM (silence, sines,
 * click tracks, struck notes, swung drum pulses), encodes it through JUCE's audio formats into
 * byte vectors, and then rewrites fields so a file claims another length or carries damaged or
 * renumbered frames. Every synthesis function starts from silence() and adds into its channels,
 * and only drumPulse rescales the sum. The byte tools share findTag/findLastTag to locate chunks,
 * the big- and little-endian readers and writers for fields, and crcMsbFirst for the FLAC and Ogg
 * checksums, so an edit under a checksum must be followed by resealing. denseFlac writes FLAC
 * streams from scratch that flacFrameOffsets can find again for damageFlacFrame and
 * recodeFlacFrameNumber.
 */
#include "support/AudioFixtures.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace quorelle::test
{
namespace
{
// Span of each clickTrack click; its envelope falls by a factor of e^5 across it.
constexpr double clickDecaySeconds = 0.04;
constexpr double thumpHz = 60.0;
// A fixed seed, so clickTrack and struckNotes draw the same noise on every run.
constexpr std::uint64_t noiseSeed = 20240611;
// Linear fade-in of each struck partial, so a tone does not start with a step.
constexpr double attackSeconds = 0.002;

double noiseValue (std::mt19937_64& random)
{
    // Keeps the top 53 bits of a 64-bit draw and scales them by 2^-53 into [0, 1), which a double
    // holds exactly, then maps that onto [-1, 1).
    return static_cast<double> (random() >> 11) * 0x1.0p-53 * 2.0 - 1.0;
}

// Adds `partials` harmonics of a MIDI pitch, each decaying faster than the one below.
void addStruckTone (std::vector<float>& out, std::size_t start, double rate, int pitch, int partials, double level,
                    double decaySeconds)
{
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    // MIDI pitch to equal-tempered frequency with note 69 at 440 Hz; pitch 35 gives 440 x
    // 2^(-34/12), about 61.7 Hz.
    const auto f0 = 440.0 * std::pow (2.0, (pitch - 69) / 12.0);
    // Five decay times, after which exp(-5), about 0.7 %, of the starting level remains; each
    // partial gets this length even though upper partials decay sooner.
    const auto length = static_cast<std::size_t> (5.0 * decaySeconds * rate);
    for (int n = 1; n <= partials; ++n)
    {
        // Level falls as n^-1.3, so the second partial has about 0.41 of the first's level.
        const auto amplitude = level / std::pow (n, 1.3);
        // Each partial decays sooner than the one below: the third decays in decaySeconds / 1.6.
        const auto decay = decaySeconds / (1.0 + 0.3 * (n - 1));
        // Bounded by out.size(), so a note near the end is cut short rather than written past the
        // buffer.
        for (std::size_t j = 0; j < length && start + j < out.size(); ++j)
        {
            const auto t = static_cast<double> (j) / rate;
            out[start + j] += static_cast<float> (amplitude * std::min (1.0, t / attackSeconds) *
                                                  std::exp (-t / decay) * std::sin (twoPi * n * f0 * t));
        }
    }
}

// Adds noise decaying within `decaySeconds` x 5.
void addBurst (std::vector<float>& out, std::size_t start, double rate, double level, double decaySeconds,
               std::mt19937_64& random)
{
    // Draws one noise value per sample from the shared generator, so the order of calls decides
    // which noise each sound gets.
    const auto length = static_cast<std::size_t> (5.0 * decaySeconds * rate);
    for (std::size_t j = 0; j < length && start + j < out.size(); ++j)
        out[start + j] += static_cast<float> (level * std::exp (-static_cast<double> (j) / rate / decaySeconds) *
                                              noiseValue (random));
}
} // namespace

// The frame count is rounded to the nearest sample, e.g. 0.5 s at 44100 Hz gives 22050 frames in
// every channel.
Pcm silence (double rate, int channelCount, double seconds)
{
    Pcm pcm;
    pcm.rate = rate;
    const auto frames = static_cast<std::size_t> (std::llround (seconds * rate));
    pcm.channels.assign (static_cast<std::size_t> (channelCount), std::vector<float> (frames, 0.0f));
    return pcm;
}

// Adds to the existing samples; a negative channel adds the sine to every channel, any other value
// only to that index. Phase comes from the sample index, so every channel gets the same wave.
void addSine (Pcm& pcm, double frequencyHz, float amplitude, int channel)
{
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    for (std::size_t c = 0; c < pcm.channels.size(); ++c)
    {
        if (channel >= 0 && static_cast<std::size_t> (channel) != c)
            continue;
        auto& samples = pcm.channels[c];
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] +=
                amplitude * static_cast<float> (std::sin (twoPi * frequencyHz * static_cast<double> (i) / pcm.rate));
    }
}

Pcm sine (double frequencyHz, double seconds, double rate, float amplitude, int channelCount)
{
    auto pcm = silence (rate, channelCount, seconds);
    addSine (pcm, frequencyHz, amplitude);
    return pcm;
}

// Beat n starts at the rounded sample n x 60 / bpm x rate, e.g. every 22050 frames at 120 bpm and
// 44100 Hz; the loop stops at the first beat that starts at or past the end. Each click is written
// to every channel.
Pcm clickTrack (double bpm, double seconds, double rate, int channelCount)
{
    auto pcm = silence (rate, channelCount, seconds);
    std::mt19937_64 random (noiseSeed);
    // Truncated to whole frames; a rate small enough to make this 0 writes no clicks.
    const auto clickFrames = static_cast<int> (clickDecaySeconds * rate);
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    const auto frames = pcm.frames();
    for (int beat = 0;; ++beat)
    {
        const auto start = static_cast<int> (std::llround (beat * 60.0 / bpm * rate));
        if (start >= frames)
            break;
        for (int j = 0; j < clickFrames && start + j < frames; ++j)
        {
            // Falls from 1 to e^-5 over the click, whatever the rate.
            const auto envelope = std::exp (-5.0 * j / clickFrames);
            const auto value = envelope * (0.5 * std::sin (twoPi * thumpHz * j / rate) + 0.3 * noiseValue (random));
            for (auto& channel : pcm.channels)
                channel[static_cast<std::size_t> (start + j)] += static_cast<float> (value);
        }
    }
    return pcm;
}

// Always mono; noise is drawn in the order of `notes`, so reordering them changes the bursts.
Pcm struckNotes (const std::vector<StruckNote>& notes, double seconds, double rate)
{
    auto pcm = silence (rate, 1, seconds);
    std::mt19937_64 random (noiseSeed);
    auto& out = pcm.channels.front();
    for (const auto& note : notes)
    {
        const auto start = static_cast<std::size_t> (std::llround (note.seconds * rate));
        switch (note.kind)
        {
        case Strike::drum:
            addStruckTone (out, start, rate, 35, 1, 0.5, 0.012); // a thump near 60 Hz
            addBurst (out, start, rate, 0.3, 0.012, random);
            break;
        case Strike::bass:
            addStruckTone (out, start, rate, note.pitch, 3, 0.35, 0.5);
            break;
        case Strike::piano:
            addStruckTone (out, start, rate, note.pitch, 7, 0.2, 0.8);
            addBurst (out, start, rate, 0.02, 0.002, random);
            break;
        }
    }
    return pcm;
}

namespace
{
// drumPulse always renders at this rate, whatever rate the caller later encodes it with.
constexpr double pulseRate = 22050.0;
// 80 dB is a factor of 10^4 in amplitude, and ln(10^4) is about 9.21, rounded up here.
constexpr double ringsTo80Db = 9.3; // decay times until a sound has fallen by 80 dB

void addKick (std::vector<float>& out, std::size_t start, double level, std::mt19937_64& random)
{
    constexpr double decaySeconds = 0.15;
    // 9.3 x 0.15 s x 22050 Hz makes each kick about 30759 samples, about 1.4 s.
    const auto length = static_cast<std::size_t> (ringsTo80Db * decaySeconds * pulseRate);
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    double phase = 0.0;
    for (std::size_t j = 0; j < length && start + j < out.size(); ++j)
    {
        const auto t = static_cast<double> (j) / pulseRate;
        // The pitch glides from 130 Hz at the onset towards 48 Hz with a 0.03 s time constant;
        // accumulating phase keeps the wave continuous while the frequency changes.
        phase += twoPi * (48.0 + 82.0 * std::exp (-t / 0.03)) / pulseRate;
        // Noise is drawn only during the first 0.04 s, so a kick takes fewer draws from `random`
        // than its length.
        const auto click = t < 0.04 ? 0.2 * std::exp (-t / 0.004) * noiseValue (random) : 0.0;
        out[start + j] += static_cast<float> (
            level * (0.8 * std::exp (-t / decaySeconds) * std::min (1.0, t / 0.002) * std::sin (phase) + click));
    }
}

void addHat (std::vector<float>& out, std::size_t start, double level, std::mt19937_64& random)
{
    constexpr double decaySeconds = 0.02;
    // 9.3 x 0.02 s x 22050 Hz makes each hat about 4101 samples.
    const auto length = static_cast<std::size_t> (ringsTo80Db * decaySeconds * pulseRate);
    double previous = 0.0;
    for (std::size_t j = 0; j < length && start + j < out.size(); ++j)
    {
        const auto t = static_cast<double> (j) / pulseRate;
        const auto white = noiseValue (random);
        // The difference between successive noise values tilts the noise towards high frequencies.
        out[start + j] += static_cast<float> (0.3 * level * std::exp (-t / decaySeconds) * (white - previous));
        previous = white;
    }
}
} // namespace

Pcm drumPulse (double bpm, double offBeat, double seconds, std::uint64_t seed)
{
    // An offBeat of zero or less means a pulse with no off-beat hat.
    return drumPulse (bpm, offBeat > 0.0 ? std::vector<double> { offBeat } : std::vector<double> {}, seconds, seed);
}

Pcm drumPulse (double bpm, const std::vector<double>& offBeats, double seconds, std::uint64_t seed, double offBeatLevel)
{
    auto pcm = silence (pulseRate, 1, seconds);
    auto& out = pcm.channels.front();
    std::mt19937_64 random (seed);
    const auto secondsPerBeat = 60.0 / bpm;
    const auto at = [&] (double beat)
    { return static_cast<std::size_t> (std::llround (beat * secondsPerBeat * pulseRate)); };
    // The last beat may start just before `seconds`; its sounds, and off-beats past the end, are
    // cut by the bounds in addKick and addHat.
    for (int beat = 0; beat * secondsPerBeat < seconds; ++beat)
    {
        addKick (out, at (beat), 1.0, random);
        addHat (out, at (beat), 0.6, random);
        for (const auto offBeat : offBeats)
            addHat (out, at (beat + offBeat), offBeatLevel, random);
    }
    // The tiny floor keeps the division finite when the output is silent or empty.
    float peak = 1e-9f;
    for (const auto v : out)
        peak = std::max (peak, std::abs (v));
    for (auto& v : out)
        v *= 0.7f / peak;
    return pcm;
}

// Covers [from, to); an empty range returns 0 because the divisor is at least 1. `to` must not
// exceed samples.size().
double rmsOf (const std::vector<float>& samples, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return std::sqrt (sum / static_cast<double> (std::max<std::size_t> (to - from, 1)));
}

Bytes encode (juce::AudioFormat& format, const Pcm& pcm, int bitsPerSample)
{
    juce::MemoryBlock block;
    {
        // The writer takes ownership of this stream once created; when creation fails, the stream
        // is still ours and is deleted here.
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
            stream, pcm.rate, static_cast<unsigned int> (pcm.channels.size()), bitsPerSample, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            throw std::logic_error ("the writer refused the fixture's format");
        }
        std::vector<const float*> planes;
        for (const auto& channel : pcm.channels)
            planes.push_back (channel.data());
        if (! writer->writeFromFloatArrays (planes.data(), static_cast<int> (planes.size()), pcm.frames()))
            throw std::logic_error ("the fixture could not be written");
    }
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

Bytes wavBytes (const Pcm& pcm, int bitsPerSample)
{
    juce::WavAudioFormat format;
    return encode (format, pcm, bitsPerSample);
}

Bytes aiffBytes (const Pcm& pcm, int bitsPerSample)
{
    juce::AiffAudioFormat format;
    return encode (format, pcm, bitsPerSample);
}

Bytes flacBytes (const Pcm& pcm, int bitsPerSample)
{
    juce::FlacAudioFormat format;
    return encode (format, pcm, bitsPerSample);
}

juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

std::unique_ptr<juce::AudioFormatReader> ownReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                    const juce::MemoryBlock& bytes)
{
    // The format is chosen by the file's extension alone, while the data come from `bytes`.
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        throw std::logic_error ("no format reads " + file.getFileName().toStdString());
    std::unique_ptr<juce::AudioFormatReader> reader (
        format->createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    if (reader == nullptr)
        throw std::logic_error ("the format's reader does not open " + file.getFileName().toStdString());
    return reader;
}

juce::File committedAudioFixture (const juce::String& name)
{
    return test::testsFolder().getChildFile ("fixtures").getChildFile ("audio").getChildFile (name);
}

// Throws rather than returning empty bytes for a file that cannot be read.
Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    if (! file.loadFileAsData (block))
        throw std::logic_error ("missing fixture " + file.getFullPathName().toStdString());
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

std::size_t wavDataOffset (const Bytes& wav)
{
    // Walks RIFF chunks from 12, past the RIFF header and form type; each chunk has an 8-byte
    // header with a little-endian size, and odd sizes are padded by one byte. In a plain file with
    // a 16-byte fmt chunk at 12, the data chunk sits at 36 and its samples start at 44.
    for (std::size_t position = 12; position + 8 <= wav.size();)
    {
        const auto length =
            static_cast<std::size_t> (wav[position + 4]) | (static_cast<std::size_t> (wav[position + 5]) << 8) |
            (static_cast<std::size_t> (wav[position + 6]) << 16) | (static_cast<std::size_t> (wav[position + 7]) << 24);
        if (std::memcmp (wav.data() + position, "data", 4) == 0)
            return position + 8;
        position += 8 + length + (length & 1);
    }
    throw std::logic_error ("no data chunk");
}

Bytes oggVorbisBytes (const Pcm& pcm)
{
    juce::OggVorbisAudioFormat format;
    return encode (format, pcm, 16);
}

// Reads `count` bytes most significant first: 01 02 gives 0x0102, while littleEndian gives 0x0201.
// Bounds are checked by at(), which throws past the end.
std::uint64_t bigEndian (const Bytes& bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes.at (at + static_cast<std::size_t> (i));
    return value;
}

std::uint64_t littleEndian (const Bytes& bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes.at (at + static_cast<std::size_t> (i));
    return value;
}

// Writes the low `count` bytes of `value`, last byte first; higher bits are dropped.
void putBigEndian (Bytes& bytes, std::size_t at, int count, std::uint64_t value)
{
    for (int i = count; --i >= 0;)
    {
        bytes.at (at + static_cast<std::size_t> (i)) = static_cast<std::uint8_t> (value);
        value >>= 8;
    }
}

void putLittleEndian (Bytes& bytes, std::size_t at, int count, std::uint64_t value)
{
    for (int i = 0; i < count; ++i)
        bytes.at (at + static_cast<std::size_t> (i)) = static_cast<std::uint8_t> (value >> (8 * i));
}

// Returns the first match at or after `from`, and throws when there is none.
std::size_t findTag (const Bytes& bytes, const char* tag, std::size_t from)
{
    const auto length = std::strlen (tag);
    for (auto at = from; at + length <= bytes.size(); ++at)
        if (std::memcmp (bytes.data() + at, tag, length) == 0)
            return at;
    throw std::logic_error (std::string ("fixture without ") + tag);
}

std::size_t findLastTag (const Bytes& bytes, const char* tag)
{
    const auto length = std::strlen (tag);
    // Starts one past the last place the tag fits; the post-decrement tests that place first, and
    // a tag longer than the bytes leaves only position 0, which the bound check rejects.
    for (auto at = bytes.size() - std::min (length, bytes.size()) + 1; at-- > 0;)
        if (at + length <= bytes.size() && std::memcmp (bytes.data() + at, tag, length) == 0)
            return at;
    throw std::logic_error (std::string ("fixture without ") + tag);
}

namespace
{
// A CRC of `bits` bits (8 to 32), fed most significant bit first, neither
// reflected nor inverted, from 0: the checksums FLAC frames and Ogg pages use.
std::uint32_t crcMsbFirst (const std::uint8_t* bytes, std::size_t size, int bits, std::uint32_t polynomial)
{
    // Each byte is XORed into the register's top 8 bits and shifted out bit by bit; for 8 bits the
    // top mask is 0x80.
    const auto top = std::uint32_t { 1 } << (bits - 1);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<std::uint32_t> (bytes[i]) << (bits - 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & top) != 0 ? (crc << 1) ^ polynomial : crc << 1;
    }
    // Below 32 bits the register is masked to its width; at 32 the unsigned overflow already drops
    // the shifted-out bits.
    return bits == 32 ? crc : crc & ((std::uint32_t { 1 } << bits) - 1);
}

// The checksums of a FLAC frame: CRC-8 (polynomial 0x07) of its header and
// CRC-16 (0x8005) of the whole frame.
std::uint8_t flacCrc8 (const std::uint8_t* bytes, std::size_t size)
{
    return static_cast<std::uint8_t> (crcMsbFirst (bytes, size, 8, 0x07u));
}

std::uint16_t flacCrc16 (const std::uint8_t* bytes, std::size_t size)
{
    return static_cast<std::uint16_t> (crcMsbFirst (bytes, size, 16, 0x8005u));
}

// A frame or sample number as FLAC codes it, in UTF-8's pattern extended to
// 36 bits.
void appendFlacNumber (Bytes& out, std::uint64_t number)
{
    // Values below 0x80 take one byte; a larger one takes as many continuation bytes as needed to
    // fit 5 x c + 6 bits, so one continuation holds up to 11 bits and six hold 36.
    if (number < 0x80)
    {
        out.push_back (static_cast<std::uint8_t> (number));
        return;
    }
    int continuations = 1;
    while (continuations < 6 && number >= (std::uint64_t { 1 } << (5 * continuations + 6)))
        ++continuations;
    // The lead byte has c + 1 leading ones: one continuation gives 0xc0, two give 0xe0. For 0x100:
    // lead 0xc0 | 4 = 0xc4, then 0x80.
    const auto lead = static_cast<std::uint32_t> (0xff00u >> (continuations + 1)) & 0xffu;
    out.push_back (static_cast<std::uint8_t> (lead | (number >> (6 * continuations))));
    for (int i = continuations; --i >= 0;)
        out.push_back (static_cast<std::uint8_t> (0x80u | ((number >> (6 * i)) & 0x3fu)));
}

// The bytes of a coded frame (or sample) number, as its first byte tells.
std::size_t flacNumberBytes (std::uint8_t lead)
{
    // Counts the lead byte's leading ones: 0xc4 gives 2, and any byte below 0xc0 stands alone,
    // giving 1; seven is the most.
    std::size_t numberBytes = 1;
    while (lead >= 0xc0 && numberBytes < 7 && (lead & (0x80u >> numberBytes)) != 0)
        ++numberBytes;
    return numberBytes;
}

// The bytes of the FLAC frame header at `at` up to its checksum, as its first
// bytes tell; 0 where they run past the end.
std::size_t flacHeaderBytes (const Bytes& flac, std::size_t at)
{
    if (at + 5 > flac.size())
        return 0;
    const auto numberBytes = flacNumberBytes (flac[at + 4]);
    const auto blockCode = flac[at + 2] >> 4;
    const auto rateCode = flac[at + 2] & 0x0f;
    // Four fixed bytes, the coded number, then 1 or 2 block-size bytes for block codes 6 and 7 and
    // 1 or 2 rate bytes for rate codes 12 to 14. denseFlac's first header, with code byte 0x70 and
    // a one-byte number, gives 4 + 1 + 2 = 7.
    const auto bytes = 4 + numberBytes +
                       (blockCode == 6   ? 1
                        : blockCode == 7 ? 2
                                         : 0) +
                       (rateCode == 12                     ? 1
                        : rateCode == 13 || rateCode == 14 ? 2
                                                           : 0);
    // The checksum byte at `at + bytes` must lie inside the data, or the header counts as cut off.
    return at + bytes < flac.size() ? bytes : 0;
}

// Subframes of 8 bits on `channels` channels whose samples run past 8 bits
// from the third on: each a fixed predictor of order 2 (type 001010, no
// wasted bits) from 127 and -128, and a residual of one partition escaped to
// 0 bits a sample (coding 00, partition order 0000, escape 1111, 00000).
// They follow each other bit by bit; the last is padded to a byte.
Bytes overflowingFlacSubframes (int channels)
{
    Bytes bytes;
    std::uint32_t pending = 0;
    int pendingBits = 0;
    // Appends the low `bits` of `value` after the bits already pending and emits each whole byte,
    // most significant first; bits above the pending count are left in `pending` but dropped by
    // the byte cast.
    const auto put = [&] (std::uint32_t value, int bits)
    {
        pending = (pending << bits) | (value & ((1u << bits) - 1));
        for (pendingBits += bits; pendingBits >= 8; pendingBits -= 8)
            bytes.push_back (static_cast<std::uint8_t> (pending >> (pendingBits - 8)));
    };
    for (int channel = 0; channel < channels; ++channel)
    {
        // The residual is 0, so the order-2 prediction 2 x (-128) - 127 = -383 makes the third
        // sample, past what 8 bits hold.
        put (0x14, 8);
        put (127, 8);
        put (0x80, 8); // -128
        // Two, four, four and five bits: 15 in all, so a channel takes 39 bits, and eight channels
        // take 312 bits, exactly 39 bytes with no padding.
        put (0x1e0, 15);
    }
    if (pendingBits > 0)
        put (0, 8 - pendingBits);
    return bytes;
}
} // namespace

// Each factory sets only its own field on a default layout; a layout needing two kinds of odd
// frames must set the other field on the result.
DenseFlacFrames DenseFlacFrames::failing (std::int64_t frames)
{
    DenseFlacFrames layout;
    layout.failingFrames = frames;
    return layout;
}

DenseFlacFrames DenseFlacFrames::overflowing (std::int64_t frames)
{
    DenseFlacFrames layout;
    layout.overflowingFrames = frames;
    return layout;
}

DenseFlacFrames DenseFlacFrames::unsynced (std::int64_t frames)
{
    DenseFlacFrames layout;
    layout.unsyncedFrames = frames;
    return layout;
}

DenseFlacFrames DenseFlacFrames::skipping (std::int64_t blockSize, std::uint32_t blocksPerNumber,
                                           bool variableBlockSize)
{
    DenseFlacFrames layout;
    layout.blockSize = blockSize;
    layout.blocksPerNumber = blocksPerNumber;
    layout.variableBlockSize = variableBlockSize;
    return layout;
}

Bytes denseFlac (std::uint32_t rateHz, std::int64_t sampleFrames, const DenseFlacFrames& frames)
{
    // Every stream is eight channels of 8 bits, and each ordinary subframe holds the constant
    // value 32.
    constexpr int channels = 8;
    constexpr int bits = 8;
    constexpr std::uint8_t quarterScale = 32;
    Bytes flac { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 }; // the stream info, the last metadata block
    const auto blockSize = static_cast<std::uint64_t> (frames.blockSize);
    Bytes info (34, 0);
    putBigEndian (info, 0, 2, blockSize); // smallest block (but the last)
    putBigEndian (info, 2, 2, blockSize); // largest block
    // Frame sizes unknown (0); then the rate, channels - 1, bits - 1 and a
    // total sample count of 0; no MD5 signature.
    putBigEndian (info, 10, 8,
                  (std::uint64_t { rateHz } << 44) | (std::uint64_t { channels - 1 } << 41) |
                      (std::uint64_t { bits - 1 } << 36));
    flac.insert (flac.end(), info.begin(), info.end());

    const std::uint8_t blockingStrategy = frames.variableBlockSize ? 1 : 0;
    const auto overflowing = overflowingFlacSubframes (channels);
    std::int64_t index = 0;
    // The last frame holds whatever remains, e.g. 10000 samples in blocks of 4096 give frames of
    // 4096, 4096 and 1808.
    for (std::int64_t done = 0; done < sampleFrames; done += frames.blockSize, ++index)
    {
        const auto start = flac.size();
        const auto samples = static_cast<std::uint64_t> (std::min (frames.blockSize, sampleFrames - done));
        // Sync code and blocking strategy; the block size in 16 bits after the
        // number, the rate from the stream info; eight independent channels of
        // 8 bits.
        flac.insert (flac.end(), { 0xff, static_cast<std::uint8_t> (0xf8 | blockingStrategy), 0x70, 0x72 });
        // blocksPerNumber above 1 makes the numbers skip, e.g. 0, 2, 4; with a variable block size
        // the coded value is the first sample's number, this times blockSize.
        const auto number = static_cast<std::uint64_t> (index) * frames.blocksPerNumber;
        appendFlacNumber (flac, frames.variableBlockSize ? number * blockSize : number);
        flac.push_back (static_cast<std::uint8_t> ((samples - 1) >> 8));
        flac.push_back (static_cast<std::uint8_t> (samples - 1));
        // The CRC-8 covers only the header bytes written so far, so it must be appended before the
        // subframes.
        flac.push_back (flacCrc8 (flac.data() + start, flac.size() - start));
        if (index < frames.overflowingFrames)
            flac.insert (flac.end(), overflowing.begin(), overflowing.end());
        else
            for (int channel = 0; channel < channels; ++channel)
            {
                // A constant subframe and its value.
                const bool unsynced = channel == channels - 1 && index < frames.unsyncedFrames;
                // 0x00 is a plain constant subframe header; 0x80 sets its first bit, which should
                // be zero, on the last channel of the first unsyncedFrames frames.
                flac.insert (flac.end(), { static_cast<std::uint8_t> (unsynced ? 0x80 : 0x00), quarterScale });
            }
        const auto oneBitOff = index < frames.failingFrames ? 1u : 0u;
        // The CRC-16 covers the header, its CRC-8 and the subframes; the first failingFrames
        // frames get its low bit flipped.
        const auto crc = flacCrc16 (flac.data() + start, flac.size() - start) ^ oneBitOff;
        flac.push_back (static_cast<std::uint8_t> (crc >> 8));
        flac.push_back (static_cast<std::uint8_t> (crc));
    }
    return flac;
}

std::vector<std::size_t> flacFrameOffsets (const Bytes& flac)
{
    std::vector<std::size_t> offsets;
    // Every byte pair that looks like a sync code counts only where a whole header follows whose
    // CRC-8 matches, which rules out most sync-like bytes inside subframes.
    for (std::size_t at = 0; at + 1 < flac.size(); ++at)
    {
        if (flac[at] != 0xff || (flac[at + 1] & 0xfe) != 0xf8)
            continue;
        const auto header = flacHeaderBytes (flac, at);
        if (header > 0 && flacCrc8 (flac.data() + at, header) == flac[at + header])
            offsets.push_back (at);
    }
    return offsets;
}

void damageFlacFrame (Bytes& flac, std::size_t frameIndex)
{
    const auto offsets = flacFrameOffsets (flac);
    if (frameIndex >= offsets.size())
        throw std::logic_error ("no such FLAC frame");
    // The frame runs to the next frame's start, or to the end of the bytes for the last frame.
    const auto end = frameIndex + 1 < offsets.size() ? offsets[frameIndex + 1] : flac.size();
    // Flipping one bit leaves the frame findable, since the header and its CRC-8 are untouched.
    flac.at (end - 1) ^= 1; // the low byte of the frame's CRC-16
}

void recodeFlacFrameNumber (Bytes& flac, std::size_t frameIndex, const Bytes& codedNumber)
{
    const auto offsets = flacFrameOffsets (flac);
    if (frameIndex >= offsets.size())
        throw std::logic_error ("no such FLAC frame");
    const auto at = [&flac] (std::size_t offset) { return flac.begin() + static_cast<std::ptrdiff_t> (offset); };
    // The frame is rebuilt with the new number and fresh checksums over it, and replaces the old
    // bytes; its length may change, so offsets found before this call are stale afterwards.
    const auto start = offsets[frameIndex];
    const auto end = frameIndex + 1 < offsets.size() ? offsets[frameIndex + 1] : flac.size();
    const auto numberStart = start + 4;
    const auto numberEnd = numberStart + flacNumberBytes (flac[numberStart]);
    const auto headerEnd = start + flacHeaderBytes (flac, start); // where its checksum is
    Bytes frame (at (start), at (numberStart));
    // Written as given, even when it is not a valid coding; the checksums are computed over it
    // regardless.
    frame.insert (frame.end(), codedNumber.begin(), codedNumber.end());
    frame.insert (frame.end(), at (numberEnd), at (headerEnd)); // the block size and rate fields
    frame.push_back (flacCrc8 (frame.data(), frame.size()));
    // Skips the old CRC-8 at headerEnd and the old CRC-16 in the frame's last two bytes.
    frame.insert (frame.end(), at (headerEnd + 1), at (end - 2)); // the subframes
    const auto crc = flacCrc16 (frame.data(), frame.size());
    frame.push_back (static_cast<std::uint8_t> (crc >> 8));
    frame.push_back (static_cast<std::uint8_t> (crc));
    flac.erase (at (start), at (end));
    flac.insert (at (start), frame.begin(), frame.end());
}

void claimFlacFrames (Bytes& flac, std::uint64_t frames)
{
    // Byte 21 holds the low bits of bits-per-sample in its high nibble and the top 4 bits of the
    // 36-bit count in its low nibble; the next four bytes hold the rest. 2^32 + 5 frames gives
    // nibble 1, then 00 00 00 05.
    constexpr std::size_t at = 21; // after "fLaC", the block header and 10 bytes of the stream info
    flac.at (at) = static_cast<std::uint8_t> ((flac.at (at) & 0xf0) | ((frames >> 32) & 0x0f));
    putBigEndian (flac, at + 1, 4, frames & 0xffffffffu);
}

void claimAiffFrames (Bytes& aiff, std::uint64_t frames)
{
    const auto comm = findTag (aiff, "COMM");
    // In COMM, after its tag and size, come channels (2 bytes), frame count (4 bytes) and sample
    // bits (2 bytes).
    const auto channels = bigEndian (aiff, comm + 8, 2);
    const auto bits = bigEndian (aiff, comm + 14, 2);
    putBigEndian (aiff, comm + 10, 4, frames);
    const auto ssnd = findTag (aiff, "SSND");
    // Eight bytes of offset and block-size fields plus the claimed sample bytes: 1000 stereo
    // frames of 16 bits give 4008. The FORM size below is set to a fixed large value, not the true
    // size.
    putBigEndian (aiff, ssnd + 4, 4, 8 + frames * channels * bits / 8);
    putBigEndian (aiff, 4, 4, 0x7ffffff0u);
}

void claimWavFrames (Bytes& wav, std::uint64_t frames, int bytesPerFrame)
{
    // The data chunk's size field, e.g. 1000 frames of 16-bit stereo at 4 bytes a frame claim
    // 4000; the RIFF size is likewise set to a fixed large value.
    putLittleEndian (wav, wavDataOffset (wav) - 4, 4, frames * static_cast<std::uint64_t> (bytesPerFrame));
    putLittleEndian (wav, 4, 4, 0x7ffffff0u);
}

namespace
{
// LAME names the header "Xing" in a file of variable bit rate.
std::size_t mp3InfoTag (const Bytes& mp3)
{
    try
    {
        // The search runs from the start of the bytes; when neither tag is present, the second
        // search throws.
        return findTag (mp3, "Info");
    }
    catch (const std::logic_error&)
    {
        return findTag (mp3, "Xing");
    }
}
} // namespace

void claimMp3Frames (Bytes& mp3, std::uint64_t mpegFrames)
{
    const auto info = mp3InfoTag (mp3);
    // Bit 0 of the big-endian flags after the tag marks a frame count at tag + 8; without it this
    // throws rather than inserting one.
    if ((bigEndian (mp3, info + 4, 4) & 1u) == 0)
        throw std::logic_error ("an Info header without a frame count");
    putBigEndian (mp3, info + 8, 4, mpegFrames);
}

namespace
{
// The CRC of an Ogg page (polynomial 0x04c11db7) over the page with its
// checksum field zeroed.
std::uint32_t oggChecksum (const std::uint8_t* page, std::size_t size)
{
    return crcMsbFirst (page, size, 32, 0x04c11db7u);
}

// The last page of an Ogg stream, which must end the bytes.
std::size_t lastOggPage (const Bytes& ogg)
{
    const auto last = findLastTag (ogg, "OggS");
    // A page header is 27 bytes, its last giving the number of lacing values; their sum is the
    // body length.
    const auto segments = static_cast<std::size_t> (ogg.at (last + 26));
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i)
        body += ogg.at (last + 27 + i);
    if (last + 27 + segments + body != ogg.size())
        throw std::logic_error ("the Ogg fixture does not end with a whole page");
    return last;
}
} // namespace

void sealOggPage (Bytes& ogg, std::size_t page, std::size_t size)
{
    // The checksum covers its own field, so the field is zeroed before the page is summed. `size`
    // must span the whole page.
    putLittleEndian (ogg, page + 22, 4, 0);
    putLittleEndian (ogg, page + 22, 4, oggChecksum (ogg.data() + page, size));
}

void claimOggGranule (Bytes& ogg, std::uint64_t granule)
{
    const auto last = lastOggPage (ogg);
    // Copies the last page's 27-byte header before its flags are changed, as the template of the
    // new page.
    Bytes page (ogg.begin() + static_cast<std::ptrdiff_t> (last),
                ogg.begin() + static_cast<std::ptrdiff_t> (last) + 27);
    ogg[last + 5] &= 0xfb; // no longer the end of the stream
    sealOggPage (ogg, last, ogg.size() - last);
    // Only the end-of-stream flag, so the new page is neither a continuation nor a stream start.
    // The stream then ends with an empty page claiming `granule`.
    page[5] = 4;
    putLittleEndian (page, 6, 8, granule);
    putLittleEndian (page, 18, 4, littleEndian (page, 18, 4) + 1); // page sequence number
    page[26] = 0;                                                  // no segments
    const auto at = ogg.size();
    ogg.insert (ogg.end(), page.begin(), page.end());
    sealOggPage (ogg, at, page.size());
}

void setLastOggGranule (Bytes& ogg, std::uint64_t granule)
{
    const auto last = lastOggPage (ogg);
    // Changes only the granule of the last page, then reseals it over its whole length.
    putLittleEndian (ogg, last + 6, 8, granule);
    sealOggPage (ogg, last, ogg.size() - last);
}

std::pair<std::int64_t, std::int64_t> lameDelayAndPadding (const Bytes& mp3)
{
    // Twelve bits each: 0x240C80 gives a delay of 0x240 = 576 and padding of 0xC80 = 3200.
    const auto bits = static_cast<std::int64_t> (bigEndian (mp3, mp3InfoTag (mp3) + 141, 3));
    return { bits >> 12, bits & 0xfff };
}

namespace
{
bool isMpeg1 (std::uint64_t header)
{
    return ((header >> 19) & 3) == 3;
}

int mp3Rate (std::uint64_t header)
{
    constexpr int mpeg1Rates[] = { 44100, 48000, 32000, 0 };
    const auto version = (header >> 19) & 3; // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    // MPEG-1 rates are halved for MPEG-2 and quartered for MPEG-2.5: rate index 0 gives 44100,
    // 22050 or 11025. Index 3 gives 0, which mp3FrameBytes rejects.
    return mpeg1Rates[(header >> 10) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
}

// The bytes of the Layer III frame whose header this is, 0 for none.
std::size_t mp3FrameBytes (std::uint64_t header)
{
    constexpr int mpeg1Kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    constexpr int mpeg2Kbps[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    const auto bitrateIndex = (header >> 12) & 15;
    const auto rate = mp3Rate (header);
    // Rejects a header without the 11-bit sync, with the reserved version 1, of a layer other than
    // Layer III, with bitrate index 0 or 15, or with a rate of 0.
    if ((header >> 21) != 0x7ff || ((header >> 19) & 3) == 1 || ((header >> 17) & 3) != 1 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rate == 0)
        return 0;
    const auto kbps = (isMpeg1 (header) ? mpeg1Kbps : mpeg2Kbps)[bitrateIndex];
    const auto padding = (header >> 9) & 1;
    // 144000 x kbps / rate for MPEG-1 and half that otherwise, truncated, plus a padding byte: 128
    // kbps at 44100 Hz gives 417 or 418 bytes.
    return static_cast<std::size_t> ((isMpeg1 (header) ? 144000 : 72000) * kbps / rate) + padding;
}

std::size_t afterId3v2 (const Bytes& mp3)
{
    if (mp3.size() < 10 || std::memcmp (mp3.data(), "ID3", 3) != 0)
        return 0;
    std::size_t tagBytes = 0;
    // The tag size is stored in four bytes of 7 bits each after the 10-byte header: 00 00 02 01
    // gives 257, so the frames start at 267.
    for (std::size_t i = 6; i < 10; ++i)
        tagBytes = (tagBytes << 7) | (mp3[i] & 0x7f);
    return 10 + tagBytes;
}
} // namespace

std::vector<std::size_t> mp3FrameStarts (const Bytes& mp3)
{
    // The first start is the first frame after any ID3v2 tag; each next start is the previous one
    // plus its frame's bytes.
    std::vector<std::size_t> starts { afterId3v2 (mp3) };
    while (starts.back() < mp3.size())
    {
        const auto at = starts.back();
        const auto bytes = at + 4 <= mp3.size() ? mp3FrameBytes (bigEndian (mp3, at, 4)) : 0;
        // Anything after the frames, such as a trailing tag or partial frame, makes this throw; a
        // fixture must be frames to its end.
        if (bytes == 0 || at + bytes > mp3.size())
            throw std::logic_error ("the MP3 fixture's frames do not run to its end");
        starts.push_back (at + bytes);
    }
    // The last entry equals mp3.size(), so there are starts.size() - 1 frames.
    return starts;
}

std::int64_t mp3FramesPerMpegFrame (const Bytes& mp3)
{
    // 1152 samples per MPEG-1 frame, 576 otherwise, judged by the first frame's header.
    return isMpeg1 (bigEndian (mp3, mp3FrameStarts (mp3).front(), 4)) ? 1152 : 576;
}

double mp3SampleRate (const Bytes& mp3)
{
    return mp3Rate (bigEndian (mp3, mp3FrameStarts (mp3).front(), 4));
}

Bytes mp3WithoutInfoFrame (const Bytes& mp3)
{
    const auto starts = mp3FrameStarts (mp3);
    // Keeps any tag before the first frame, drops that frame (the Info frame) and keeps the rest.
    Bytes without (mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t> (starts[0]));
    without.insert (without.end(), mp3.begin() + static_cast<std::ptrdiff_t> (starts[1]), mp3.end());
    return without;
}

Bytes repeatedMp3 (const Bytes& mp3, int copies)
{
    const auto starts = mp3FrameStarts (mp3);
    const auto audio = mp3.begin() + static_cast<std::ptrdiff_t> (starts[1]);
    Bytes repeated (mp3.begin(), audio);
    for (int i = 0; i < copies; ++i)
        repeated.insert (repeated.end(), audio, mp3.end());
    // starts.size() - 2 is the frames after the Info frame: 40 of them repeated 3 times claim 120.
    claimMp3Frames (repeated, (starts.size() - 2) * static_cast<std::size_t> (copies));
    return repeated;
}

} // namespace quorelle::test
