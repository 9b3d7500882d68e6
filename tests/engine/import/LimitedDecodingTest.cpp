#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioSourceAnalysis.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::Pcm;

DecodedAudio decodeBytes (const Bytes& bytes, const char* name, std::size_t limit = noMonoSampleLimit)
{
    const juce::MemoryBlock block (bytes.data(), bytes.size());
    return decodeAudio (juce::File ("/nowhere/").getChildFile (name), block, {}, limit);
}

struct LimitedCase
{
    const char* what;
    const char* name; // the extension picks the format
    double rate;
    int channels;
    double seconds;
};

void PrintTo (const LimitedCase& c, std::ostream* out)
{
    *out << c.what;
}

class LimitedDecoding : public ::testing::TestWithParam<LimitedCase>
{
};

// Clicks over a sine, the channels apart, so that every output sample differs
// from its neighbours and a sample taken from the wrong input frames shows.
Pcm fixtureSignal (const LimitedCase& c)
{
    auto pcm = test::clickTrack (123.0, c.seconds, c.rate, c.channels);
    for (int channel = 0; channel < c.channels; ++channel)
        test::addSine (pcm, 311.0 + 97.0 * channel, 0.2f, channel);
    return pcm;
}

Bytes encoded (const LimitedCase& c, const Pcm& pcm)
{
    return juce::String (c.name).endsWith (".flac") ? test::flacBytes (pcm) : test::wavBytes (pcm);
}

TEST_P (LimitedDecoding, GivesTheFirstSamplesOfTheWholeDecodingBitForBit)
{
    const auto& c = GetParam();
    const auto bytes = encoded (c, fixtureSignal (c));
    const auto whole = decodeBytes (bytes, c.name);
    const auto limited = decodeBytes (bytes, c.name, maxPreviewSamples);

    const auto kept = std::min (whole.mono.size(), maxPreviewSamples);
    ASSERT_EQ (limited.mono.size(), kept);
    EXPECT_TRUE (std::equal (limited.mono.begin(), limited.mono.end(), whole.mono.begin()))
        << "first difference at "
        << std::mismatch (limited.mono.begin(), limited.mono.end(), whole.mono.begin()).first - limited.mono.begin();
    EXPECT_EQ (limited.sampleRate, whole.sampleRate);
    EXPECT_EQ (limited.channels, whole.channels);
    if (whole.mono.size() <= maxPreviewSamples)
    {
        // Nothing was left out: the whole decoding.
        EXPECT_EQ (limited.durationSeconds, whole.durationSeconds);
        EXPECT_EQ (limited.energy, whole.energy);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, LimitedDecoding,
    ::testing::Values (LimitedCase { "22050 mono short", "a.wav", 22050.0, 1, 12.5 },
                       LimitedCase { "22050 stereo long", "a.wav", 22050.0, 2, 41.0 },
                       LimitedCase { "22050 mono just 30 s", "a.wav", 22050.0, 1, 30.0 },
                       LimitedCase { "22050 mono 30 s and a frame", "a.wav", 22050.0, 1, 30.0 + 1.0 / 22050.0 },
                       LimitedCase { "32000 mono long", "a.wav", 32000.0, 1, 37.0 },
                       LimitedCase { "44100 mono long", "a.wav", 44100.0, 1, 40.0 },
                       LimitedCase { "44100 stereo short", "a.wav", 44100.0, 2, 9.0 },
                       LimitedCase { "44100 stereo long flac", "a.flac", 44100.0, 2, 33.0 },
                       LimitedCase { "48000 mono short", "a.wav", 48000.0, 1, 29.9 },
                       LimitedCase { "48000 stereo long", "a.wav", 48000.0, 2, 45.0 },
                       LimitedCase { "96000 mono long", "a.wav", 96000.0, 1, 31.0 },
                       LimitedCase { "96000 stereo short", "a.wav", 96000.0, 2, 7.0 }),
    [] (const ::testing::TestParamInfo<LimitedCase>& param)
    {
        juce::String name (param.param.what);
        return name.retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString();
    });

// A reader of a steady tone that notes how far it was asked to read, and holds
// one sample out of range at a frame of the test's choice.
class ToneReader final : public juce::AudioFormatReader
{
public:
    ToneReader (double rate, juce::int64 frames, juce::int64 badFrame)
        : juce::AudioFormatReader (nullptr, "tone"), bad (badFrame)
    {
        sampleRate = rate;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = frames;
    }

    bool readSamples (int* const* destSamples, int, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        auto* out = reinterpret_cast<float*> (destSamples[0]) + startOffsetInDestBuffer;
        for (int i = 0; i < numSamples; ++i)
        {
            const auto frame = startSampleInFile + i;
            out[i] = frame == bad ? 65.0f : 0.25f * static_cast<float> (std::sin (0.01 * static_cast<double> (frame)));
        }
        furthest = std::max (furthest, startSampleInFile + numSamples);
        return true;
    }

    juce::int64 furthest = 0;

private:
    juce::int64 bad;
};

constexpr juce::int64 noBadFrame = -1;

// At 44100 Hz each block of 32768 frames gives 16384 samples: the 41st block
// completes the 661500 samples of a preview, and nothing past it is read or
// checked. An out-of-range sample in a block decoded still refuses.
TEST (LimitedDecodingReads, NoFurtherThanTheBlockThatCompletesTheLimit)
{
    constexpr juce::int64 minute = 60 * 44100;
    constexpr juce::int64 blocksNeeded = 41;
    constexpr auto decodedEnd = blocksNeeded * decodeBlockFrames;

    ToneReader limited (44100.0, minute, noBadFrame);
    const auto preview = decodeAudio (limited, {}, maxPreviewSamples);
    EXPECT_EQ (limited.furthest, decodedEnd);
    EXPECT_EQ (preview.mono.size(), maxPreviewSamples);

    ToneReader whole (44100.0, minute, noBadFrame);
    const auto all = decodeAudio (whole, {});
    EXPECT_EQ (whole.furthest, minute);
    ASSERT_GT (all.mono.size(), maxPreviewSamples);
    EXPECT_TRUE (std::equal (preview.mono.begin(), preview.mono.end(), all.mono.begin()));

    ToneReader badAfter (44100.0, minute, decodedEnd);
    EXPECT_EQ (decodeAudio (badAfter, {}, maxPreviewSamples).mono, preview.mono);
    ToneReader badInLastBlock (44100.0, minute, decodedEnd - 1);
    EXPECT_EQ (test::failureText ([&] { decodeAudio (badInLastBlock, {}, maxPreviewSamples); }),
               nonFiniteSamplesMessage);

    // The cancellation is still polled at every block of the decoding.
    int polls = 0;
    ToneReader cancelled (44100.0, minute, noBadFrame);
    EXPECT_EQ (test::failureText (
                   [&]
                   {
                       decodeAudio (
                           cancelled, [&polls] { return ++polls == 7; }, maxPreviewSamples);
                   }),
               "Cancelled");
    EXPECT_LT (cancelled.furthest, 4 * decodeBlockFrames);
}

// The silence check is about the whole file: a long file whose first 30 s are
// silent is no refusal when only those are decoded, and its preview is
// silence, as the import keeps it.
TEST (LimitedDecodingReads, LeavesTheSilenceCheckToTheWholeFile)
{
    auto pcm = test::silence (22050.0, 1, 40.0);
    for (int i = 35 * 22050; i < pcm.frames(); ++i)
        pcm.channels[0][static_cast<std::size_t> (i)] = 0.25f * static_cast<float> (std::sin (0.05 * i));
    const auto bytes = test::wavBytes (pcm);
    const auto whole = decodeBytes (bytes, "quiet start.wav");
    const auto limited = decodeBytes (bytes, "quiet start.wav", maxPreviewSamples);
    ASSERT_EQ (limited.mono.size(), maxPreviewSamples);
    EXPECT_TRUE (std::all_of (limited.mono.begin(), limited.mono.end(), [] (float value) { return value == 0.0f; }));
    EXPECT_TRUE (std::equal (limited.mono.begin(), limited.mono.end(), whole.mono.begin()));

    // A short silent file is decoded whole, and refused as the import refuses it.
    EXPECT_EQ (test::failureText (
                   [&] { decodeBytes (test::wavBytes (test::silence (22050.0, 1, 3.0)), "s.wav", maxPreviewSamples); }),
               silentAudioMessage);
}

} // namespace
} // namespace quorelle
