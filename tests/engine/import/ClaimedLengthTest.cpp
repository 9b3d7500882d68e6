#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioFormats.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>

namespace quorelle
{
namespace
{
using test::Bytes;

// Claims of 2^32 frames and more are far beyond the limits at any rate (six
// hours at 192 kHz); JUCE's FLAC and Ogg Vorbis readers keep only their low 32
// bits, and its MP3 reader drops an Info header's frame count of 2^31 and more
// for an estimate from the file's size.
constexpr std::uint64_t twoTo32 = std::uint64_t { 1 } << 32;
constexpr std::uint64_t twoTo31 = std::uint64_t { 1 } << 31;

const test::Pcm& fiveSecondTone()
{
    static const auto pcm = []
    {
        auto tone = test::sine (440.0, 5.0, 44100.0, 0.25f, 2);
        test::addSine (tone, 97.0, 0.25f);
        return tone;
    }();
    return pcm;
}

Bytes committed (const char* name)
{
    return test::readBytes (test::committedAudioFixture (name));
}

Bytes patched (Bytes bytes, const std::function<void (Bytes&)>& patch)
{
    patch (bytes);
    return bytes;
}

struct ClaimCase
{
    const char* what;
    const char* fileName;
    std::function<Bytes()> bytes;
    double juceSeconds; // the length the format's own reader takes from the header
    double seconds;     // 0: refused by the limits
    double tolerance = 0.0;

    friend void PrintTo (const ClaimCase& c, std::ostream* out) { *out << c.what; }
};

// What JUCE's MP3 reader decodes of the 1 s fixture: every MP3 frame whole,
// with the encoder delay and padding its LAME tag records, give or take a
// frame.
ClaimCase intactMp3()
{
    const auto mp3 = committed ("tone.mp3");
    const auto [delay, padding] = test::lameDelayAndPadding (mp3);
    const auto extraSeconds = static_cast<double> (delay + padding) / 44100.0;
    const auto frameSeconds = 1152.0 / 44100.0;
    return { "mp3 as written",         "tone.mp3",
             [mp3] { return mp3; },    -1.0,
             1.0 + extraSeconds / 2.0, extraSeconds / 2.0 + frameSeconds };
}

std::vector<ClaimCase> claimCases()
{
    const auto flac = [] { return test::flacBytes (fiveSecondTone(), 16); };
    const auto ogg = [] { return test::oggVorbisBytes (fiveSecondTone()); };
    const auto aiff = [] { return test::aiffBytes (fiveSecondTone(), 16); };
    const auto mp3 = [] { return committed ("tone.mp3"); };
    const auto opus = [] { return committed ("tone.opus"); };
    return {
        { "flac as written", "a.flac", flac, 5.0, 5.0 },
        { "flac claiming 2^32 + 44100 frames", "a.flac",
          [=] { return patched (flac(), [] (Bytes& b) { test::claimFlacFrames (b, twoTo32 + 44100); }); }, 1.0, 0.0 },
        // The low 32 bits say nothing: JUCE's reader counts the frames there.
        { "flac claiming 2^32 frames", "a.flac",
          [=] { return patched (flac(), [] (Bytes& b) { test::claimFlacFrames (b, twoTo32); }); }, 5.0, 0.0 },
        { "ogg as written", "a.ogg", ogg, 5.0, 5.0 },
        { "ogg whose last granule claims 2^32 + 44100 frames", "a.ogg",
          [=] { return patched (ogg(), [] (Bytes& b) { test::setLastOggGranule (b, twoTo32 + 44100); }); }, 1.0, 0.0 },
        intactMp3(),
        { "mp3 whose Info header claims 2^31 frames", "tone.mp3",
          [=] { return patched (mp3(), [] (Bytes& b) { test::claimMp3Frames (b, twoTo31); }); }, 1.0, 0.0, 0.1 },
        { "mp3 whose Info header claims 2^32 - 1 frames", "tone.mp3",
          [=] { return patched (mp3(), [] (Bytes& b) { test::claimMp3Frames (b, twoTo32 - 1); }); }, 1.0, 0.0, 0.1 },
        // Readers that keep the claim whole, or lose it only to a refusal.
        { "opus claiming 2^32 + 48000 frames", "tone.opus",
          [=] { return patched (opus(), [] (Bytes& b) { test::claimOggGranule (b, twoTo32 + 48000); }); }, -1.0, 0.0 },
        { "aiff claiming 2^31 frames", "a.aiff",
          [=] { return patched (aiff(), [] (Bytes& b) { test::claimAiffFrames (b, twoTo31); }); }, -1.0, 0.0 },
    };
}

class ClaimedLength : public ::testing::TestWithParam<ClaimCase>
{
};

TEST_P (ClaimedLength, IsCheckedAgainstTheLimitsInFull)
{
    const auto& c = GetParam();
    const auto bytes = c.bytes();
    const juce::MemoryBlock block (bytes.data(), bytes.size());
    const auto file = juce::File ("/nowhere/").getChildFile (c.fileName);

    if (c.juceSeconds > 0.0)
    {
        // The format's own reader takes a short length from the header.
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        const auto reader = test::ownReader (formats, file, block);
        EXPECT_NEAR (static_cast<double> (reader->lengthInSamples) / reader->sampleRate, c.juceSeconds,
                     c.tolerance + 0.001);
    }

    DecodedAudio audio;
    const auto failure = test::failureText ([&] { audio = decodeAudio (file, block, {}); });
    if (c.seconds == 0.0)
    {
        EXPECT_EQ (failure, audioLimitsMessage);
        return;
    }
    ASSERT_EQ (failure, "");
    EXPECT_NEAR (audio.durationSeconds, c.seconds, c.tolerance);
    EXPECT_GT (audio.energy, 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    Table, ClaimedLength, ::testing::ValuesIn (claimCases()),
    [] (const ::testing::TestParamInfo<ClaimCase>& param)
    {
        juce::String name (param.param.what);
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

} // namespace
} // namespace quorelle
