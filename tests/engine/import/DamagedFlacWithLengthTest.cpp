#include "engine/import/AudioDecoding.h"
#include "engine/import/DataEndReader.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/PolledDecoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>

namespace quorelle
{
namespace
{
using test::Bytes;
using Layout = test::DenseFlacFrames;
using test::blockOf;

const juce::File flacFile ("/nowhere/a.flac");

Bytes claiming (Bytes flac, std::uint64_t frames)
{
    test::claimFlacFrames (flac, frames);
    return flac;
}

struct DroppedCase
{
    const char* what;
    std::uint32_t rateHz;
    std::int64_t frames; // of 65535 samples
    Layout layout;
    std::uint64_t claimedFrames;
    const char* message;

    friend void PrintTo (const DroppedCase& c, std::ostream* out) { *out << c.what; }
};

class DamagedFlacWithLength : public ::testing::TestWithParam<DroppedCase>
{
};

TEST_P (DamagedFlacWithLength, IsRefusedBeforeItsReaderDecodesTheFramesItDrops)
{
    // Two MiB of frames holding 65535 samples on 8 channels in at most 51
    // bytes, which libFLAC's decoder decodes and drops (their checksums fail,
    // or their samples overflow 8 bits), going on to the next without
    // returning: JUCE's reader, on its first read, would decode them all,
    // polling the cancellation once every 64 KiB it takes. The test cancels at
    // the second poll, a sixteenth of the way: refused there, the import would
    // have said "Cancelled". The length is within the limits, so the limits
    // have nothing to refuse; beyond them, they refuse it first.
    const auto& c = GetParam();
    const auto flac =
        claiming (test::denseFlac (c.rateHz, c.frames * test::denseFlacFrameSamples, c.layout), c.claimedFrames);
    constexpr int cancelAtPoll = 2;
    ASSERT_GT (flac.size(), std::size_t { 16 } * cancelAtPoll * WatchedInputStream::pollBytes);
    const auto block = blockOf (flac);

    const auto decoding = test::decodeCancellingAtPoll (flacFile, block, cancelAtPoll);
    EXPECT_EQ (decoding.failure, c.message);
    EXPECT_LT (decoding.polls, cancelAtPoll);
}

constexpr std::int64_t frames = 80000;
constexpr std::int64_t overflowingFrames = 42000; // 51 bytes each

INSTANTIATE_TEST_SUITE_P (
    Table, DamagedFlacWithLength,
    ::testing::Values (DroppedCase { "EveryChecksumFailsClaimingASecondAt192kHz", 192000, frames,
                                     Layout::failing (frames), 192000, audioDecodingFailedMessage },
                       DroppedCase { "EveryChecksumFailsClaimingSixMinutesAt8kHz", 8000, frames,
                                     Layout::failing (frames), 360 * 8000, audioDecodingFailedMessage },
                       DroppedCase { "EveryFrameLosesItsSyncInItsLastSubframeClaimingASecondAt192kHz", 192000, frames,
                                     Layout::unsynced (frames), 192000, audioDecodingFailedMessage },
                       DroppedCase { "EverySampleOverflowsClaimingASecondAt192kHz", 192000, overflowingFrames,
                                     Layout::overflowing (overflowingFrames), 192000, audioDecodingFailedMessage },
                       // The good frames at the end hold the length, past all that decoding.
                       DroppedCase { "FailingFramesBeforeTheGoodOnesOfTheLength", 192000, frames,
                                     Layout::failing (frames - 100), 100 * test::denseFlacFrameSamples,
                                     audioDecodingFailedMessage },
                       DroppedCase { "EveryChecksumFailsClaimingPastSixMinutes", 8000, frames, Layout::failing (frames),
                                     360 * 8000 + 1, audioLimitsMessage }),
    [] (const ::testing::TestParamInfo<DroppedCase>& param) { return param.param.what; });

TEST (DamagedFlacWithLength, AFewDroppedFramesBeyondItsLengthAreLeftToItsReader)
{
    // The decoding a stream may cost beyond its length is no more than a few
    // of the largest frames: 64 dropped before the good frames of its length
    // import, 65 are refused.
    constexpr std::int64_t goodFrames = 10;
    constexpr std::uint64_t length = goodFrames * test::denseFlacFrameSamples;
    for (const std::int64_t dropped : { 64, 65 })
    {
        SCOPED_TRACE (dropped);
        const auto flac = claiming (
            test::denseFlac (8000, (dropped + goodFrames) * test::denseFlacFrameSamples, Layout::failing (dropped)),
            length);
        DecodedAudio audio;
        const auto failure = test::failureText ([&] { audio = decodeAudio (flacFile, blockOf (flac), {}); });
        if (dropped == 65)
        {
            EXPECT_EQ (failure, audioDecodingFailedMessage);
            continue;
        }
        ASSERT_EQ (failure, "");
        EXPECT_EQ (audio.durationSeconds, static_cast<double> (length) / 8000.0);
    }
}

TEST (DamagedFlacWithLength, NumbersThatSkipAheadWithinItsLengthAreRefusedAndAFewGapsAreLeftToItsReader)
{
    // Where a frame's number skips ahead, libFLAC's decoder gives silence for
    // the gap first, up to 50 blocks, within the call that gives the frame,
    // and JUCE's reader keeps only that frame: frames whose headers hold just
    // the length on its channels cost it 51 times a real file's decoding.
    // Frames numbered 51 blocks apart are refused; as are frames numbered by
    // the blocks of the stream info while they hold fewer samples each; a
    // stream with a few such gaps is read as its reader reads it.
    constexpr std::int64_t blockSize = 4096;
    constexpr std::int64_t lengthFrames = 700;
    constexpr auto length = static_cast<std::uint64_t> (lengthFrames * blockSize);
    const auto skipping =
        claiming (test::denseFlac (8000, lengthFrames * blockSize, Layout::skipping (blockSize, 51)), length);
    EXPECT_EQ (test::failureText ([&] { decodeAudio (flacFile, blockOf (skipping), {}); }), audioDecodingFailedMessage);

    auto numberedByLargerBlocks =
        claiming (test::denseFlac (8000, lengthFrames * blockSize, Layout::skipping (blockSize, 1)), length);
    test::putBigEndian (numberedByLargerBlocks, 8, 2, 65535); // the stream info's smallest and largest block
    test::putBigEndian (numberedByLargerBlocks, 10, 2, 65535);
    EXPECT_EQ (test::failureText ([&] { decodeAudio (flacFile, blockOf (numberedByLargerBlocks), {}); }),
               audioDecodingFailedMessage);

    auto fewGaps = claiming (test::denseFlac (8000, lengthFrames * blockSize, Layout::skipping (blockSize, 1)), length);
    for (const std::size_t frame : { 100, 400 })
    {
        const auto number = frame + 3; // in two bytes, 110xxxxx 10xxxxxx
        test::recodeFlacFrameNumber (
            fewGaps, frame,
            { static_cast<std::uint8_t> (0xc0 | (number >> 6)), static_cast<std::uint8_t> (0x80 | (number & 0x3f)) });
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto block = blockOf (fewGaps);
    const auto expected = decodeAudio (*test::ownReader (formats, flacFile, block), {});
    const auto audio = decodeAudio (flacFile, block, {});
    EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
    EXPECT_EQ (audio.mono, expected.mono);
}

// A few seconds of two tones as JUCE's writer encodes them, with their length.
const Bytes& toneFlac()
{
    static const auto flac = []
    {
        auto pcm = test::sine (440.0, 3.3, 44100.0, 0.25f, 2);
        test::addSine (pcm, 97.0, 0.25f);
        return test::flacBytes (pcm, 16);
    }();
    return flac;
}

struct RealCase
{
    const char* what;
    std::function<Bytes()> bytes;

    friend void PrintTo (const RealCase& c, std::ostream* out) { *out << c.what; }
};

Bytes withADamagedFrame()
{
    auto flac = toneFlac();
    test::damageFlacFrame (flac, 17);
    return flac;
}

class RealFlacWithLength : public ::testing::TestWithParam<RealCase>
{
};

TEST_P (RealFlacWithLength, ImportsAsItsOwnReaderDecodesIt)
{
    // A damaged frame comes back from the decoder as silence, and a stream
    // that goes on past its length is read as far as the length, however its
    // frames there would decode: the import is what JUCE's reader reads,
    // sample for sample.
    const auto flac = GetParam().bytes();
    ASSERT_NE (flac, toneFlac());
    const auto block = blockOf (flac);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto expected = decodeAudio (*test::ownReader (formats, flacFile, block), {});

    const auto audio = decodeAudio (flacFile, block, {});
    EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
    EXPECT_EQ (audio.energy, expected.energy);
    EXPECT_EQ (audio.mono, expected.mono);
}

// The dense frames that follow the render's are 65535 samples on 8 channels
// each, far beyond what its length announces, and every one would be dropped.
Bytes withFailingFramesAfterItsLength()
{
    auto flac = toneFlac();
    const auto dense = test::denseFlac (44100, 200 * test::denseFlacFrameSamples, Layout::failing (200));
    const auto firstFrame = test::flacFrameOffsets (dense).front();
    flac.insert (flac.end(), dense.begin() + static_cast<std::ptrdiff_t> (firstFrame), dense.end());
    return flac;
}

INSTANTIATE_TEST_SUITE_P (Table, RealFlacWithLength,
                          ::testing::Values (RealCase { "OneDamagedFrame", withADamagedFrame },
                                             RealCase { "FailingFramesAfterItsLength",
                                                        withFailingFramesAfterItsLength }),
                          [] (const ::testing::TestParamInfo<RealCase>& param) { return param.param.what; });

} // namespace
} // namespace quorelle
