// Feeds arbitrary bytes to the audio decoding, named as a WAV file unless they
// begin like an AIFF, FLAC, Ogg, MP3, raw AAC, MPEG-4 or ASF file (the name
// picks the reader, so one corpus reaches the readers whose lengths come from
// their headers and the files given to FFmpeg). A refusal must be one of the
// decoder's messages; decoded audio must keep every limit the analysis relies
// on.

#include "engine/import/AudioDecoding.h"
#include "engine/import/Resampling.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool startsWith (const std::uint8_t* data, std::size_t size, const char* tag)
{
    return size >= 4 && std::memcmp (data, tag, 4) == 0;
}

constexpr std::size_t id3v2HeaderBytes = 10;

bool startsWithId3v2 (const std::uint8_t* data, std::size_t size)
{
    return size >= id3v2HeaderBytes && std::memcmp (data, "ID3", 3) == 0;
}

// The twelve set bits of a sync and the layer bits an ADTS header keeps at
// zero (an MPEG audio frame's are not).
bool startsWithAdts (const std::uint8_t* data, std::size_t size)
{
    return size >= 2 && data[0] == 0xff && (data[1] & 0xf6) == 0xf0;
}

// Where the audio after the ID3v2 tag at the start begins: its size is 28
// bits of four bytes of seven, its footer another header's worth.
std::size_t afterId3v2 (const std::uint8_t* data)
{
    std::size_t size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (data[i] & 0x7fu);
    const bool hasFooter = (data[5] & 0x10) != 0;
    return id3v2HeaderBytes + size + (hasFooter ? id3v2HeaderBytes : 0);
}

bool startsWithAsfHeader (const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t header[16] = { 0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                             0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };
    return size >= sizeof (header) && std::memcmp (data, header, sizeof (header)) == 0;
}

juce::File nameFor (const std::uint8_t* data, std::size_t size)
{
    if (startsWith (data, size, "FORM"))
        return juce::File ("/fuzz/input.aiff");
    if (startsWith (data, size, "fLaC"))
        return juce::File ("/fuzz/input.flac");
    if (startsWith (data, size, "OggS"))
        return juce::File ("/fuzz/input.ogg");
    if (startsWithAsfHeader (data, size))
        return juce::File ("/fuzz/input.wma");
    // An MP4 file's first box.
    if (size >= 8 && (std::memcmp (data + 4, "ftyp", 4) == 0 || std::memcmp (data + 4, "moov", 4) == 0))
        return juce::File ("/fuzz/input.m4a");
    if (startsWithAdts (data, size))
        return juce::File ("/fuzz/input.aac");
    if (startsWithId3v2 (data, size))
    {
        const auto audio = afterId3v2 (data);
        if (audio < size && startsWithAdts (data + audio, size - audio))
            return juce::File ("/fuzz/input.aac");
    }
    // An ID3v2 tag, or the eleven set bits of an MPEG audio frame's sync.
    if ((size >= 3 && std::memcmp (data, "ID3", 3) == 0) || (size >= 2 && data[0] == 0xff && (data[1] & 0xe0) == 0xe0))
        return juce::File ("/fuzz/input.mp3");
    return juce::File ("/fuzz/input.wav");
}

bool isDecoderMessage (const char* text)
{
    for (const auto* message :
         { quorelle::unsupportedAudioMessage, quorelle::audioLimitsMessage, quorelle::audioDecodingFailedMessage,
           quorelle::nonFiniteSamplesMessage, quorelle::silentAudioMessage })
        if (std::strcmp (text, message) == 0)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    try
    {
        const auto file = nameFor (data, size);
        const auto audio = quorelle::decodeAudio (file, bytes, {});
        check (audio.sampleRate >= quorelle::minAudioRateHz && audio.sampleRate <= quorelle::maxAudioRateHz, "rate");
        check (audio.channels >= 1 && audio.channels <= quorelle::maxAudioChannels, "channels");
        check (audio.durationSeconds > 0.0 && audio.durationSeconds <= quorelle::maxAudioSeconds, "duration");
        // Samples stored as they are: the file cannot hold more frames than
        // it has bytes.
        if (file.hasFileExtension ("wav;aiff"))
            check (audio.durationSeconds * audio.sampleRate <= static_cast<double> (size), "length within the file");
        check (audio.energy >= quorelle::minAudioEnergy && std::isfinite (audio.energy), "energy");
        const auto expected = audio.durationSeconds * quorelle::analysisRateHz;
        check (std::abs (static_cast<double> (audio.mono.size()) - expected) <= 2.0, "resampled length");
        for (const auto sample : audio.mono)
            check (std::abs (sample) <= quorelle::maxSampleMagnitude, "mono range");
    }
    catch (const std::runtime_error& error)
    {
        check (isDecoderMessage (error.what()), "a refusal carries a decoder message");
    }
    return 0;
}
