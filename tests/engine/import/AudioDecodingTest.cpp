#include "engine/import/AudioDecoding.h"
#include "engine/import/AiffChunks.h"
#include "engine/import/WavChunks.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::Pcm;

DecodedAudio decodeBytes (const Bytes& bytes, const char* name = "clip.wav")
{
    const juce::MemoryBlock block (bytes.data(), bytes.size());
    return decodeAudio (juce::File ("/nowhere/").getChildFile (name), block, {});
}

std::string refusalOf (const Bytes& bytes, const char* name = "clip.wav")
{
    return test::failureText ([&] { decodeBytes (bytes, name); });
}

void putLittleEndian32 (Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (value >> (8 * i));
}

struct LimitCase
{
    const char* what;
    double rate;
    int channels;
    double seconds;
    int bits;
    const char* expected; // nullptr: accepted
};

class AudioLimits : public ::testing::TestWithParam<LimitCase>
{
};

TEST_P (AudioLimits, RefuseRatesChannelsAndLengthsOutsideTheLimits)
{
    const auto& c = GetParam();
    auto pcm = test::silence (c.rate, c.channels, c.seconds);
    test::addSine (pcm, 200.0, 0.25f);
    const auto result = refusalOf (test::wavBytes (pcm, c.bits));
    EXPECT_EQ (result, c.expected != nullptr ? c.expected : "");
}

INSTANTIATE_TEST_SUITE_P (
    Table, AudioLimits,
    ::testing::Values (LimitCase { "7999 Hz", 7999.0, 1, 1.0, 16, audioLimitsMessage },
                       LimitCase { "8000 Hz", 8000.0, 1, 1.0, 16, nullptr },
                       LimitCase { "192 kHz", 192000.0, 1, 0.5, 16, nullptr },
                       LimitCase { "192.001 kHz", 192001.0, 1, 0.5, 16, audioLimitsMessage },
                       LimitCase { "8 channels", 8000.0, 8, 1.0, 16, nullptr },
                       LimitCase { "9 channels", 8000.0, 9, 1.0, 16, audioLimitsMessage },
                       LimitCase { "360 s", 8000.0, 1, 360.0, 8, nullptr },
                       LimitCase { "360.5 s", 8000.0, 1, 360.5, 8, audioLimitsMessage },
                       LimitCase { "8-bit mono", 44100.0, 1, 1.0, 8, nullptr },
                       LimitCase { "96 kHz 24-bit", 96000.0, 2, 1.0, 24, nullptr }),
    [] (const ::testing::TestParamInfo<LimitCase>& param)
    {
        juce::String name (param.param.what);
        return name.retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    });

TEST (AudioDecoding, RefusesEmptyAndHeaderOnlyFiles)
{
    EXPECT_EQ (refusalOf ({}), unsupportedAudioMessage);
    auto headerOnly = test::wavBytes (test::silence (44100.0, 1, 0.0));
    EXPECT_EQ (refusalOf (headerOnly), audioLimitsMessage);
}

TEST (AudioDecoding, RefusesNonFiniteAndOutOfRangeFloatSamples)
{
    struct Case
    {
        float value;
        const char* expected;
    };
    for (const auto& c : { Case { 64.0f, "" }, Case { -64.0f, "" }, Case { 64.5f, nonFiniteSamplesMessage },
                           Case { -64.5f, nonFiniteSamplesMessage },
                           Case { std::numeric_limits<float>::quiet_NaN(), nonFiniteSamplesMessage },
                           Case { std::numeric_limits<float>::infinity(), nonFiniteSamplesMessage } })
    {
        SCOPED_TRACE (c.value);
        auto pcm = test::sine (300.0, 1.0, 44100.0, 0.5f, 2);
        pcm.channels[1][40000] = c.value;
        EXPECT_EQ (refusalOf (test::wavBytes (pcm, 32)), c.expected);
    }
}

TEST (AudioDecoding, RefusesSilenceAndAntiphaseStereo)
{
    EXPECT_EQ (refusalOf (test::wavBytes (test::silence (44100.0, 2, 1.0))), silentAudioMessage);

    // Float samples, so the two channels are exact opposites.
    auto antiphase = test::sine (440.0, 1.0, 44100.0, 0.5f, 2);
    for (auto& sample : antiphase.channels[1])
        sample = -sample;
    EXPECT_EQ (refusalOf (test::wavBytes (antiphase, 32)), silentAudioMessage);
}

TEST (AudioDecoding, MixesChannelsInDoubleAndMeasuresEnergyAtTheFileRate)
{
    auto pcm = test::silence (22050.0, 2, 1.0);
    pcm.channels[0].assign (pcm.channels[0].size(), 0.5f);
    pcm.channels[1].assign (pcm.channels[1].size(), 0.25f);
    const auto audio = decodeBytes (test::wavBytes (pcm, 32));
    EXPECT_EQ (audio.sampleRate, 22050.0);
    EXPECT_EQ (audio.channels, 2);
    EXPECT_DOUBLE_EQ (audio.durationSeconds, 1.0);
    ASSERT_EQ (audio.mono.size(), 22050u);
    EXPECT_EQ (audio.mono[100], 0.375f);
    EXPECT_DOUBLE_EQ (audio.energy, 0.375);
}

TEST (AudioDecoding, ATruncatedWavIsDecodedAtTheLengthReallyPresent)
{
    auto pcm = test::silence (22050.0, 2, 2.0);
    test::addSine (pcm, 440.0, 0.5f);
    const auto whole = test::wavBytes (pcm, 24);
    const auto dataStart = test::wavDataOffset (whole);
    ASSERT_EQ (wavDataStart (whole.data(), whole.size()), static_cast<std::int64_t> (dataStart));

    // Cut after 1.5 s and one stray byte of a partial frame.
    auto cut = whole;
    cut.resize (dataStart + 33075 * 6 + 1);
    const auto audio = decodeBytes (cut);
    EXPECT_DOUBLE_EQ (audio.durationSeconds, 1.5);
    EXPECT_EQ (audio.mono.size(), 33075u);
    // Energy of the real samples only: a sine of 0.5 has an RMS of 0.354.
    EXPECT_NEAR (audio.energy, 0.5 / std::sqrt (2.0), 0.001);
    EXPECT_GT (std::abs (audio.mono.back()) + std::abs (audio.mono[audio.mono.size() - 2]), 0.01f);
}

TEST (AudioDecoding, AHeaderClaimingFarMoreDataReadsOnlyWhatIsThere)
{
    auto pcm = test::sine (440.0, 1.0, 44100.0, 0.5f);
    auto bytes = test::wavBytes (pcm);
    const auto dataStart = test::wavDataOffset (bytes);
    putLittleEndian32 (bytes, dataStart - 4, 0x7ffffff0u); // about 6 hours of 16-bit mono
    putLittleEndian32 (bytes, 4, 0x7ffffff0u + 36u);
    const auto audio = decodeBytes (bytes);
    EXPECT_DOUBLE_EQ (audio.durationSeconds, 1.0);
}

// Inserts a chunk before the data chunk and fixes the RIFF size.
Bytes withChunkBeforeData (Bytes wav, const char* tag, std::uint32_t claimedLength, std::size_t bodyBytes)
{
    Bytes chunk (tag, tag + 4);
    for (int i = 0; i < 4; ++i)
        chunk.push_back (static_cast<std::uint8_t> (claimedLength >> (8 * i)));
    chunk.resize (chunk.size() + bodyBytes, 0);
    chunk[8] = 0xff; // "smpl": manufacturer; "cue ": a cue count of 255 and more
    chunk[9] = 0xff;
    const auto at = test::wavDataOffset (wav) - 8;
    wav.insert (wav.begin() + static_cast<std::ptrdiff_t> (at), chunk.begin(), chunk.end());
    putLittleEndian32 (wav, 4, static_cast<std::uint32_t> (wav.size() - 8));
    return wav;
}

TEST (AudioDecoding, RefusesMetadataChunksThatClaimMoreThanAnyFileHolds)
{
    const auto wav = test::wavBytes (test::sine (440.0, 1.0, 44100.0, 0.5f));
    // 60 bytes of smpl header claiming 4 GiB: JUCE's reader would allocate
    // that much and walk some 170 million made-up loop entries.
    for (const auto* tag : { "smpl", "cue ", "bext", "inst" })
    {
        SCOPED_TRACE (tag);
        EXPECT_EQ (refusalOf (withChunkBeforeData (wav, tag, 0xfffffff0u, 60)), unsupportedAudioMessage);
        EXPECT_EQ (
            refusalOf (withChunkBeforeData (wav, tag, maxWavMetadataChunkBytes + 2, maxWavMetadataChunkBytes + 2)),
            unsupportedAudioMessage);
        // A chunk of honest size is read as usual.
        EXPECT_EQ (refusalOf (withChunkBeforeData (wav, tag, 60, 60)), "");
    }
    // Other chunks are only skipped over, so their size does not matter.
    EXPECT_EQ (
        refusalOf (withChunkBeforeData (wav, "LIST", maxWavMetadataChunkBytes + 2, maxWavMetadataChunkBytes + 2)), "");
}

void appendBigEndian (Bytes& bytes, std::uint64_t value, int count)
{
    for (int i = count; --i >= 0;)
        bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

// Inserts a chunk with the given body before the sound data chunk and fixes the
// form length; `claimedLength` replaces the body's length in the header.
Bytes withAiffChunk (Bytes aiff, const char* tag, const Bytes& body, std::uint64_t claimedLength)
{
    Bytes chunk (tag, tag + 4);
    appendBigEndian (chunk, claimedLength, 4);
    chunk.insert (chunk.end(), body.begin(), body.end());
    if ((chunk.size() & 1) != 0)
        chunk.push_back (0);
    std::size_t at = 12;
    while (std::memcmp (aiff.data() + at, "SSND", 4) != 0)
        at += 8 + ((static_cast<std::size_t> (aiff[at + 4]) << 24 | static_cast<std::size_t> (aiff[at + 5]) << 16 |
                    static_cast<std::size_t> (aiff[at + 6]) << 8 | aiff[at + 7]) +
                   1) /
                      2 * 2;
    aiff.insert (aiff.begin() + static_cast<std::ptrdiff_t> (at), chunk.begin(), chunk.end());
    const auto form = aiff.size() - 8;
    for (int i = 0; i < 4; ++i)
        aiff[4 + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (form >> (8 * (3 - i)));
    return aiff;
}

Bytes withAiffChunk (const Bytes& aiff, const char* tag, const Bytes& body)
{
    return withAiffChunk (aiff, tag, body, body.size());
}

// A marker or comment chunk body: the count, then `entries` entries of
// `entryBytes` each (the smallest entries of both kinds are 8 bytes).
Bytes countedBody (std::uint64_t claimedCount, int entries)
{
    Bytes body;
    appendBigEndian (body, claimedCount, 2);
    for (int i = 0; i < entries; ++i)
        appendBigEndian (body, static_cast<std::uint64_t> (i + 1) << 32, 8); // id or time, then zeros
    return body;
}

// Four bytes JUCE skips, then tags in 50-byte steps; the last step finds two
// letters that begin a tag where the chunk ends.
Bytes categoriesEndingInATag()
{
    Bytes body (4 + 52, 0);
    body[4 + 50] = 'A';
    body[4 + 51] = 'b';
    return body;
}

TEST (AudioDecoding, RefusesAiffChunksWhoseEntriesCannotFitOrThatClaimMoreThanTheFileHolds)
{
    const auto aiff = test::aiffBytes (test::sine (440.0, 1.0, 44100.0, 0.5f));
    ASSERT_EQ (refusalOf (aiff, "a.aiff"), "");
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* expected;
    };
    const std::vector<Case> cases {
        // 444 bytes claiming 61,423 comments: JUCE's reader would spin through
        // them for many seconds.
        { "comments that cannot fit", withAiffChunk (aiff, "COMT", countedBody (61423, 55)), unsupportedAudioMessage },
        { "markers that cannot fit", withAiffChunk (aiff, "MARK", countedBody (65535, 12)), unsupportedAudioMessage },
        { "one comment too many", withAiffChunk (aiff, "COMT", countedBody (13, 12)), unsupportedAudioMessage },
        { "comments that fit", withAiffChunk (aiff, "COMT", countedBody (12, 12)), "" },
        { "markers that fit", withAiffChunk (aiff, "MARK", countedBody (2, 2)), "" },
        { "a count without its field", withAiffChunk (aiff, "MARK", Bytes { 0 }), unsupportedAudioMessage },
        // An instrument chunk is copied into memory of its claimed size.
        { "instrument claiming 4 GiB", withAiffChunk (aiff, "INST", Bytes (20, 0), 0xfffffff0u),
          unsupportedAudioMessage },
        { "instrument", withAiffChunk (aiff, "INST", Bytes (20, 0)), "" },
        { "categories past any real size", withAiffChunk (aiff, "cate", Bytes (maxAiffMetadataChunkBytes + 2, 'a')),
          unsupportedAudioMessage },
        { "categories", withAiffChunk (aiff, "cate", Bytes (200, 0)), "" },
        // JUCE's reader would read past these 52 bytes of categories, which
        // end in the start of a tag (AddressSanitizer sees it): it is given
        // the chunk under another name.
        { "categories ending in a tag's first letters", withAiffChunk (aiff, "cate", categoriesEndingInATag()), "" },
        // Other chunks are only skipped over, so their size does not matter.
        { "large application chunk", withAiffChunk (aiff, "APPL", Bytes (maxAiffMetadataChunkBytes + 2, 0)), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (refusalOf (c.bytes, "a.aiff"), c.expected);
    }
}

TEST (AudioDecoding, AnAiffFileWithoutUsableSoundDataHoldsNoFrames)
{
    auto aiff = test::aiffBytes (test::sine (440.0, 0.1, 44100.0, 0.5f));
    const auto ssnd = static_cast<std::size_t> (
        std::search (aiff.begin(), aiff.end(), std::begin ("SSND"), std::begin ("SSND") + 4) - aiff.begin());
    ASSERT_LT (ssnd, aiff.size());
    auto negativeOffset = aiff;
    negativeOffset[ssnd + 8] = 0xcc; // the offset field: about -870 million
    EXPECT_EQ (refusalOf (negativeOffset, "a.aiff"), audioLimitsMessage);
    aiff.resize (ssnd);
    EXPECT_EQ (refusalOf (aiff, "a.aiff"), audioLimitsMessage);
}

TEST (AudioDecoding, AnAiffFileWithNegativeOrTooFewChannelsAndBitsIsRefused)
{
    // JUCE's reader takes both 16-bit fields as signed and then unsigned.
    auto aiff = test::aiffBytes (test::sine (440.0, 0.1, 44100.0, 0.5f));
    const auto comm = static_cast<std::size_t> (
        std::search (aiff.begin(), aiff.end(), std::begin ("COMM"), std::begin ("COMM") + 4) - aiff.begin());
    for (const auto field : { comm + 8, comm + 14 })
        aiff[field] = aiff[field + 1] = 0xff;
    EXPECT_EQ (refusalOf (aiff, "a.aiff"), audioLimitsMessage);

    // Fewer than 8 bits a frame: JUCE's reader would divide by a frame of no
    // bytes.
    auto noBytesAFrame = test::aiffBytes (test::sine (440.0, 0.1, 44100.0, 0.5f));
    noBytesAFrame[comm + 14] = 0;
    noBytesAFrame[comm + 15] = 4;
    EXPECT_EQ (refusalOf (noBytesAFrame, "a.aiff"), audioLimitsMessage);
}

TEST (AudioDecoding, FindsTheSoundDataOfAiffPastItsOffset)
{
    // "SSND": length, offset 4, block size, 4 bytes of padding, then the data.
    Bytes aiff { 'F', 'O', 'R', 'M', 0, 0, 0, 100, 'A', 'I', 'F', 'F' };
    aiff.insert (aiff.end(), { 'C', 'O', 'M', 'T', 0, 0, 0, 3, 0, 0, 0, 0 });
    const auto ssnd = aiff.size();
    aiff.insert (aiff.end(), { 'S', 'S', 'N', 'D', 0, 0, 0, 60, 0, 0, 0, 4, 0, 0, 0, 0 });
    aiff.resize (aiff.size() + 56);
    EXPECT_EQ (aiffDataStart (aiff.data(), aiff.size()), static_cast<std::int64_t> (ssnd + 20));

    const Bytes notAiff { 'F', 'O', 'R', 'M', 0, 0, 0, 4, '8', 'S', 'V', 'X' };
    EXPECT_FALSE (aiffDataStart (notAiff.data(), notAiff.size()).has_value());
    EXPECT_TRUE (aiffMetadataChunksFit (notAiff.data(), notAiff.size()));
    EXPECT_FALSE (aiffDataStart (nullptr, 0).has_value());
}

TEST (AudioDecoding, FindsTheDataChunkOfRf64AndPastOtherChunks)
{
    // RF64: sizes in the ds64 chunk; a "JUNK" chunk before "data".
    Bytes rf64 { 'R', 'F', '6', '4', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'd', 's', '6', '4', 28, 0, 0, 0 };
    const auto append64 = [&rf64] (std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            rf64.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    };
    append64 (100);                           // RIFF size
    append64 (40);                            // data size
    append64 (0);                             // sample count
    rf64.insert (rf64.end(), { 0, 0, 0, 0 }); // table length
    rf64.insert (rf64.end(), { 'J', 'U', 'N', 'K', 3, 0, 0, 0, 1, 2, 3, 0 });
    const auto expectedStart = rf64.size() + 8;
    rf64.insert (rf64.end(), { 'd', 'a', 't', 'a', 0xff, 0xff, 0xff, 0xff });
    rf64.resize (rf64.size() + 40);
    EXPECT_EQ (wavDataStart (rf64.data(), rf64.size()), static_cast<std::int64_t> (expectedStart));

    const Bytes notWav { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ' };
    EXPECT_FALSE (wavDataStart (notWav.data(), notWav.size()).has_value());
    EXPECT_FALSE (wavDataStart (nullptr, 0).has_value());
}

// Claims two blocks but fails the second read, as a damaged stream would.
class FailingReader final : public juce::AudioFormatReader
{
public:
    FailingReader() : juce::AudioFormatReader (nullptr, "failing")
    {
        sampleRate = 44100.0;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = 2 * decodeBlockFrames;
    }

    bool readSamples (int* const* destSamples, int, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        auto* out = reinterpret_cast<float*> (destSamples[0]) + startOffsetInDestBuffer;
        for (int i = 0; i < numSamples; ++i)
            out[i] = 0.5f;
        return startSampleInFile == 0;
    }
};

TEST (AudioDecoding, AFailedReadFailsTheDecodeAndCancelIsPolledPerBlock)
{
    FailingReader failing;
    EXPECT_EQ (test::failureText ([&] { decodeAudio (failing, {}); }), audioDecodingFailedMessage);

    int polls = 0;
    FailingReader cancelled;
    EXPECT_EQ (test::failureText ([&] { decodeAudio (cancelled, [&polls] { return ++polls == 2; }); }), "Cancelled");
    EXPECT_EQ (polls, 2);
}
} // namespace
} // namespace quorelle
