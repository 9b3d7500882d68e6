#include "engine/import/AudioDecoding.h"
#include "engine/import/Resampling.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace quorelle
{
namespace
{
using test::Bytes;

// JUCE's MP3 reader counts 1152 sample frames for every MP3 frame, where those
// of MPEG-2 and MPEG-2.5 hold 576, and without an Info header it estimates the
// length from the file's size and the size of its first frame. An MP3 within
// the limits imports with every frame it holds, whatever its version, bit rate
// and header; a longer one is refused; a cut one holds what its bytes hold.
struct Mp3Case
{
    const char* fixture; // two seconds, as encoded
    int copies;          // of its MP3 frames
    bool withInfo;       // keeps the Info header, counting every copy
    bool refused = false;
    double keptFraction = 1.0; // of the bytes

    friend void PrintTo (const Mp3Case& c, std::ostream* out)
    {
        *out << c.fixture << " x" << c.copies << (c.withInfo ? " with Info" : " without Info");
    }
};

constexpr double fixtureSeconds = 2.0;

std::vector<Mp3Case> mp3Cases()
{
    std::vector<Mp3Case> cases;
    // About 200 s; an MP3 frame of the 8 kHz tone holds 72 ms.
    for (const auto* fixture : { "tone-44k-cbr.mp3", "tone-22k-cbr.mp3", "tone-16k-cbr.mp3", "tone-11k-cbr.mp3",
                                 "tone-8k-cbr.mp3", "varied-44k-vbr.mp3", "varied-22k-vbr.mp3", "varied-8k-vbr.mp3" })
        for (const auto copies : { 1, 97 })
            for (const auto withInfo : { true, false })
                cases.push_back ({ fixture, copies, withInfo });
    // 359.1 s: the size of the first frame says more than that.
    cases.push_back ({ "tone-22k-cbr.mp3", 174, false });
    cases.push_back ({ "tone-22k-cbr.mp3", 174, true });
    // About 400 s; about 200 s cut in half.
    for (const auto withInfo : { true, false })
    {
        cases.push_back ({ "tone-22k-cbr.mp3", 97, withInfo, false, 0.5 });
        cases.push_back ({ "tone-22k-cbr.mp3", 194, withInfo, true });
        cases.push_back ({ "tone-44k-cbr.mp3", 196, withInfo, true });
        cases.push_back ({ "varied-8k-vbr.mp3", 185, withInfo, true });
    }
    return cases;
}

class Mp3Length : public ::testing::TestWithParam<Mp3Case>
{
};

TEST_P (Mp3Length, IsEveryFrameTheFileHoldsWithinTheLimits)
{
    const auto& c = GetParam();
    const auto fixture = test::readBytes (test::committedAudioFixture (c.fixture));
    const auto framesPerMpegFrame = test::mp3FramesPerMpegFrame (fixture);
    const auto mpegFrames = static_cast<std::int64_t> (test::mp3FrameStarts (fixture).size()) - 2; // after Info

    // ffmpeg decodes each fixture to its two seconds exactly, leaving out the
    // encoder delay and padding that the LAME tag records; JUCE's decoder
    // gives every MP3 frame whole, and so does ffmpeg without the tag.
    const auto [delay, padding] = test::lameDelayAndPadding (fixture);
    const auto rate = test::mp3SampleRate (fixture);
    ASSERT_EQ (mpegFrames * framesPerMpegFrame, delay + std::llround (fixtureSeconds * rate) + padding);

    auto bytes = c.copies == 1 ? fixture : test::repeatedMp3 (fixture, c.copies);
    if (! c.withInfo)
        bytes = test::mp3WithoutInfoFrame (bytes);
    bytes.resize (static_cast<std::size_t> (static_cast<double> (bytes.size()) * c.keptFraction));
    const juce::MemoryBlock block (bytes.data(), bytes.size());
    DecodedAudio audio;
    const auto failure = test::failureText ([&] { audio = decodeAudio (juce::File ("/nowhere/a.mp3"), block, {}); });
    if (c.refused)
    {
        EXPECT_EQ (failure, audioLimitsMessage);
        return;
    }
    ASSERT_EQ (failure, "");

    EXPECT_EQ (audio.sampleRate, rate);
    ASSERT_NEAR (static_cast<double> (audio.mono.size()), audio.durationSeconds * analysisRateHz, 2.0);
    const auto wholeFrames = c.copies * mpegFrames * framesPerMpegFrame;
    const auto frames = std::llround (audio.durationSeconds * rate);
    auto end = audio.mono.size();
    if (c.keptFraction < 1.0)
    {
        // The frames of the bytes kept: the headers and the frame cut through
        // take a few more of them.
        EXPECT_NEAR (static_cast<double> (frames), static_cast<double> (wholeFrames) * c.keptFraction, 0.25 * rate);
    }
    else
    {
        // Every frame, whole, up to its last sound.
        EXPECT_LE (frames, wholeFrames);
        EXPECT_GT (frames, wholeFrames - framesPerMpegFrame);
        end = static_cast<std::size_t> (
            std::llround (static_cast<double> (wholeFrames - padding) / rate * analysisRateHz));
        ASSERT_LE (end, audio.mono.size());
    }
    // The last half second is the sound, not padding.
    EXPECT_GT (test::rmsOf (audio.mono, end - static_cast<std::size_t> (analysisRateHz / 2), end), 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    Table, Mp3Length, ::testing::ValuesIn (mp3Cases()),
    [] (const ::testing::TestParamInfo<Mp3Case>& param)
    {
        juce::String name (param.param.fixture);
        name = name.upToLastOccurrenceOf (".", false, false) + "x" + juce::String (param.param.copies) +
               (param.param.withInfo ? "WithInfo" : "WithoutInfo") + (param.param.keptFraction < 1.0 ? "Cut" : "");
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

} // namespace
} // namespace quorelle
