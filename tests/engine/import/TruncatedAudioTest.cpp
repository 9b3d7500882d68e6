#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioFormats.h"
#include "engine/import/Resampling.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::claimAiffFrames;
using test::claimFlacFrames;
using test::claimMp3Frames;
using test::claimOggGranule;
using test::claimWavFrames;

constexpr double claimedSeconds = 360.0;

// Decoding stops where the file's data ends, whatever its header claims: cut
// files and files whose header claims far more than they hold decode only what
// they hold, or are refused with the decoder's messages, and either way after
// a few blocks of work. The work is counted in polls of the cancellation test,
// which the decoding makes twice per block: a header claiming 360 s at 44.1 kHz
// would take about 970 of them.
constexpr int maxPollsForWhatIsThere = 16;

void cutTo (Bytes& bytes, double fraction)
{
    bytes.resize (static_cast<std::size_t> (static_cast<double> (bytes.size()) * fraction));
}

const test::Pcm& steadyTone()
{
    // Three seconds, loud enough to stay above silence in every frame of every
    // block, so the frames present are all sound.
    static const auto pcm = []
    {
        auto tone = test::sine (440.0, 3.0, 44100.0, 0.25f, 2);
        test::addSine (tone, 97.0, 0.25f);
        return tone;
    }();
    return pcm;
}

struct TruncationCase
{
    const char* what;
    const char* fileName;
    std::function<Bytes()> intact;
    double intactSeconds;
    double keptFraction;              // of the bytes
    std::function<void (Bytes&)> lie; // makes the header claim 360 s; may be empty
    double claimedRate;               // the rate of the claim, to check that it reached the reader
    const char* refusal = nullptr;    // nullptr: what is there decodes
    double granularitySeconds = 0.25; // how far the frames present may fall short of the bytes kept

    friend void PrintTo (const TruncationCase& c, std::ostream* out) { *out << c.what; }
};

Bytes committed (const char* name)
{
    return test::readBytes (test::committedAudioFixture (name));
}

std::vector<TruncationCase> truncationCases()
{
    const auto frames44k = static_cast<std::uint64_t> (claimedSeconds * 44100.0);
    const auto wav = [] { return test::wavBytes (steadyTone(), 16); };
    const auto aiff = [] { return test::aiffBytes (steadyTone(), 16); };
    const auto flac = [] { return test::flacBytes (steadyTone(), 16); };
    const auto ogg = [] { return test::oggVorbisBytes (steadyTone()); };
    // Ogg Vorbis pages of this tone hold about 1.5 s each and a length needs two;
    // the codebooks take the first 4 KB.
    const auto longOgg = []
    {
        auto pcm = test::sine (440.0, 9.0, 44100.0, 0.25f, 2);
        test::addSine (pcm, 97.0, 0.25f);
        return test::oggVorbisBytes (pcm);
    };
    const auto cutOnly = std::function<void (Bytes&)> {};
    const auto claimFlac = [=] (Bytes& b) { claimFlacFrames (b, frames44k); };
    const auto claimOgg = [=] (Bytes& b) { claimOggGranule (b, frames44k); };
    const auto claimMp3 = [=] (Bytes& b) { claimMp3Frames (b, frames44k / 1152); };
    const auto opus = [] { return committed ("tone.opus"); };
    const auto mp3 = [] { return committed ("tone.mp3"); };
    return {
        { "wav cut", "a.wav", wav, 3.0, 0.5, cutOnly, 0.0 },
        { "wav claiming more", "a.wav", wav, 3.0, 0.5, [=] (Bytes& b) { claimWavFrames (b, frames44k, 4); }, 44100 },
        { "aiff cut", "a.aiff", aiff, 3.0, 0.5, cutOnly, 0.0 },
        { "aiff claiming more", "a.aiff", aiff, 3.0, 0.5, [=] (Bytes& b) { claimAiffFrames (b, frames44k); }, 44100 },
        { "flac cut", "a.flac", flac, 3.0, 0.5, cutOnly, 0.0 },
        { "flac claiming more", "a.flac", flac, 3.0, 0.5, claimFlac, 44100 },
        { "flac whole, claiming more", "a.flac", flac, 3.0, 1.0, claimFlac, 44100 },
        { "ogg cut", "a.ogg", longOgg, 9.0, 0.6, cutOnly, 0.0, nullptr, 2.5 },
        { "ogg cut, claiming more", "a.ogg", longOgg, 9.0, 0.6, claimOgg, 0.0, nullptr, 2.5 }, // the claim is cut off
        { "ogg cut in its first audio page", "a.ogg", ogg, 3.0, 0.5, cutOnly, 0.0, audioLimitsMessage },
        { "ogg whole, claiming more", "a.ogg", ogg, 3.0, 1.0, claimOgg, 44100 },
        { "one-page ogg cut", "tone.ogg", [] { return committed ("tone.ogg"); }, 1.0, 0.5, cutOnly, 0.0,
          unsupportedAudioMessage },
        { "opus cut in its last page", "tone.opus", opus, 1.0, 0.98, cutOnly, 0.0 },
        { "opus cut before its last page", "tone.opus", opus, 1.0, 0.5, cutOnly, 0.0, unsupportedAudioMessage },
        { "opus whole, claiming more", "tone.opus", opus, 1.0, 1.0,
          [] (Bytes& b) { claimOggGranule (b, static_cast<std::uint64_t> (claimedSeconds * 48000.0)); }, 48000 },
        { "mp3 cut", "tone.mp3", mp3, 1.0, 0.5, cutOnly, 0.0 },
        { "mp3 whole, claiming more", "tone.mp3", mp3, 1.0, 1.0, claimMp3, 44100 },
        { "mp3 cut, claiming more", "tone.mp3", mp3, 1.0, 0.5, claimMp3, 44100 },
        // The MP4 index sits at the end of these files.
        { "m4a cut", "tone.m4a", [] { return committed ("tone.m4a"); }, 1.0, 0.5, cutOnly, 0.0,
          unsupportedAudioMessage },
        { "mp4 cut", "tone-video.mp4", [] { return committed ("tone-video.mp4"); }, 1.0, 0.5, cutOnly, 0.0,
          unsupportedAudioMessage },
        { "aac cut", "tone.aac", [] { return committed ("tone.aac"); }, 1.0, 0.5, cutOnly, 0.0 },
        { "wma cut", "tone.wma", [] { return committed ("tone.wma"); }, 1.0, 0.5, cutOnly, 0.0 },
    };
}

class TruncatedAudio : public ::testing::TestWithParam<TruncationCase>
{
};

TEST_P (TruncatedAudio, DecodesOnlyWhatTheFileHoldsOrIsRefused)
{
    const auto& c = GetParam();
    auto bytes = c.intact();
    if (c.lie)
        c.lie (bytes);
    cutTo (bytes, c.keptFraction);
    const juce::MemoryBlock block (bytes.data(), bytes.size());
    const auto file = juce::File ("/nowhere/").getChildFile (c.fileName);

    if (c.claimedRate > 0.0)
    {
        // The format's own reader believes the claim: it would decode 360 s.
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        const auto reader = test::ownReader (formats, file, block);
        EXPECT_NEAR (static_cast<double> (reader->lengthInSamples), claimedSeconds * c.claimedRate, c.claimedRate);
    }

    int polls = 0;
    DecodedAudio audio;
    const auto failure =
        test::failureText ([&] { audio = decodeAudio (file, block, [&polls] { return ++polls < 0; }); });
    EXPECT_LE (polls, maxPollsForWhatIsThere);
    EXPECT_EQ (failure, c.refusal != nullptr ? c.refusal : "");
    if (failure.empty())
    {
        // A lossy stream's frames do not follow its bytes exactly.
        EXPECT_GT (audio.durationSeconds, c.intactSeconds * c.keptFraction - c.granularitySeconds);
        EXPECT_LE (audio.durationSeconds, c.intactSeconds * c.keptFraction + 0.15);
        EXPECT_NEAR (static_cast<double> (audio.mono.size()), audio.durationSeconds * 22050.0, 2.0);
        // What decodes is the sound that was there, not padding.
        EXPECT_GT (audio.energy, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, TruncatedAudio, ::testing::ValuesIn (truncationCases()),
    [] (const ::testing::TestParamInfo<TruncationCase>& param)
    {
        juce::String name (param.param.what);
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

TEST (TruncatedAudio, IntactFilesDecodeExactlyAsTheFormatsOwnReadersGiveThem)
{
    // Nothing of the watching may change the audio of a whole file: the same
    // samples, energy and length as the format's reader on its own gives.
    // Digital silence in FLAC takes a few bytes a frame: the decoder gives
    // seconds of it from its buffer without reading on.
    auto withSilence = test::silence (44100.0, 2, 30.0);
    for (const auto at : { 0, 15 * 44100, 30 * 44100 - 44100 })
        for (auto& channel : withSilence.channels)
            for (int i = 0; i < 44100 / 2; ++i)
                channel[static_cast<std::size_t> (at + i)] = 0.25f * static_cast<float> (std::sin (0.05 * i));
    const std::vector<std::pair<const char*, Bytes>> files {
        { "a.flac", test::flacBytes (steadyTone(), 24) }, { "silences.flac", test::flacBytes (withSilence, 16) },
        { "a.ogg", test::oggVorbisBytes (steadyTone()) }, { "a.aiff", test::aiffBytes (steadyTone(), 24) },
        { "tone.ogg", committed ("tone.ogg") },           { "tone.mp3", committed ("tone.mp3") },
        { "tone.opus", committed ("tone.opus") },         { "tone.m4a", committed ("tone.m4a") },
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const juce::MemoryBlock block (bytes.data(), bytes.size());
        const auto file = juce::File ("/nowhere/").getChildFile (name);
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        const auto own = test::ownReader (formats, file, block);
        const auto expected = decodeAudio (*own, {});
        const auto audio = decodeAudio (file, block, {});
        EXPECT_EQ (audio.durationSeconds, expected.durationSeconds);
        EXPECT_EQ (audio.energy, expected.energy);
        EXPECT_EQ (audio.mono, expected.mono);
    }
}

TEST (TruncatedAudio, AnMp3KeepsTheAudioItsReaderStillHoldsWhenTheBytesRunOut)
{
    // 30.02 s at 22.05 kHz and 8 kbit/s. JUCE's MP3 reader fills a buffer of
    // 8 KiB ahead of its decoding, so the file's bytes run out eight seconds
    // before its audio does, and it claims 1152 frames for each MP3 frame of
    // 576: a claim of 60 s.
    const auto mp3 = committed ("tone-22k-30s.mp3");
    const auto rate = 22050.0;
    const auto trueFrames = std::llround (30.02 * rate); // as ffmpeg decodes the file
    // ffmpeg trims the encoder delay and padding that the LAME tag records;
    // JUCE's decoder gives every MP3 frame whole.
    const auto [delay, padding] = test::lameDelayAndPadding (mp3);
    constexpr std::int64_t mp3FrameFrames = 1152;
    const juce::File file ("/nowhere/tone-22k-30s.mp3");

    const juce::MemoryBlock whole (mp3.data(), mp3.size());
    const auto audio = decodeAudio (file, whole, {});
    EXPECT_EQ (audio.sampleRate, rate);
    const auto frames = std::llround (audio.durationSeconds * rate);
    EXPECT_GE (frames, trueFrames - mp3FrameFrames);
    EXPECT_LE (frames, trueFrames + delay + padding + mp3FrameFrames);
    ASSERT_NEAR (static_cast<double> (audio.mono.size()), audio.durationSeconds * analysisRateHz, 2.0);
    // The last second is the tone, not padding.
    const auto lastSecond = static_cast<std::size_t> (trueFrames - std::llround (rate));
    EXPECT_GT (test::rmsOf (audio.mono, lastSecond, static_cast<std::size_t> (trueFrames)), 0.02);

    // Half of the bytes: the audio that half holds, and no more.
    auto cut = mp3;
    cutTo (cut, 0.5);
    const juce::MemoryBlock half (cut.data(), cut.size());
    const auto cutAudio = decodeAudio (file, half, {});
    const auto cutSeconds = static_cast<double> (trueFrames + delay + padding) / rate * 0.5;
    EXPECT_NEAR (cutAudio.durationSeconds, cutSeconds, 0.25);
    const auto cutEnd = cutAudio.mono.size();
    EXPECT_GT (test::rmsOf (cutAudio.mono, cutEnd - static_cast<std::size_t> (analysisRateHz), cutEnd), 0.02);
}

TEST (TruncatedAudio, ClaimedLengthsOfLosslessFilesGiveWayToTheFramesPresent)
{
    // Lossless data maps to frames exactly: the duration is that of the whole
    // FLAC frames and PCM frames the bytes hold, and the samples decoded are
    // those of the intact file.
    const auto pcm = steadyTone();
    const juce::File folder ("/nowhere/");
    auto flac = test::flacBytes (pcm, 16);
    const juce::MemoryBlock whole (flac.data(), flac.size());
    const auto intact = decodeAudio (folder.getChildFile ("a.flac"), whole, {});
    claimFlacFrames (flac, static_cast<std::uint64_t> (claimedSeconds * 44100.0));
    cutTo (flac, 0.5);
    const juce::MemoryBlock cut (flac.data(), flac.size());
    const auto audio = decodeAudio (folder.getChildFile ("a.flac"), cut, {});
    const auto frames = std::llround (audio.durationSeconds * 44100.0);
    EXPECT_EQ (frames % 4096, 0) << frames; // JUCE's encoder writes 4096-frame blocks
    EXPECT_GT (frames, 44100 * 3 / 2 - 4096 * 4);
    ASSERT_LE (audio.mono.size(), intact.mono.size());
    // The resampler's last output may lean on the next block's first frame.
    for (std::size_t i = 0; i + 2 < audio.mono.size(); ++i)
        ASSERT_EQ (audio.mono[i], intact.mono[i]) << i;

    auto aiff = test::aiffBytes (pcm, 24);
    claimAiffFrames (aiff, static_cast<std::uint64_t> (claimedSeconds * 44100.0));
    aiff.resize (test::findTag (aiff, "SSND") + 16 + 6 * 10000 + 5); // 10000 frames and a partial one
    const juce::MemoryBlock aiffBlock (aiff.data(), aiff.size());
    EXPECT_DOUBLE_EQ (decodeAudio (folder.getChildFile ("a.aif"), aiffBlock, {}).durationSeconds, 10000.0 / 44100.0);
}

TEST (TruncatedAudio, AFlacClaimingSixMinutesAt192kHzOnEightChannelsStopsAtItsFewFrames)
{
    auto pcm = test::silence (192000.0, 8, 0.0);
    for (auto& channel : pcm.channels)
        channel.assign (300, 0.5f);
    auto flac = test::flacBytes (pcm, 16);
    claimFlacFrames (flac, static_cast<std::uint64_t> (claimedSeconds * 192000.0));
    const juce::MemoryBlock block (flac.data(), flac.size());
    int polls = 0;
    const auto audio = decodeAudio (juce::File ("/nowhere/a.flac"), block, [&polls] { return ++polls < 0; });
    EXPECT_EQ (audio.durationSeconds, 300.0 / 192000.0);
    EXPECT_EQ (audio.channels, 8);
    EXPECT_LE (polls, 2);
}

TEST (TruncatedAudio, AFlacOfUnknownLengthIsCountedWithCancelPollsAsItsBytesAreTaken)
{
    // Noise compresses poorly: a few hundred kilobytes of FLAC. Without a
    // sample count in its header, JUCE's reader decodes the whole file to
    // count it while it opens.
    auto noise = test::silence (44100.0, 2, 2.0);
    std::mt19937_64 random (11);
    for (auto& channel : noise.channels)
        for (auto& sample : channel)
            sample = static_cast<float> (static_cast<double> (random() >> 11) * 0x1.0p-53 - 0.5);
    auto flac = test::flacBytes (noise, 24);
    claimFlacFrames (flac, 0);
    ASSERT_GT (flac.size(), std::size_t { 4 } * 65536);
    const juce::MemoryBlock block (flac.data(), flac.size());
    const auto file = juce::File ("/nowhere/a.flac");

    const auto audio = decodeAudio (file, block, {});
    EXPECT_EQ (audio.durationSeconds, 2.0);

    for (const auto stopAt : { 1, 2 })
    {
        SCOPED_TRACE (stopAt);
        int polls = 0;
        EXPECT_EQ (test::failureText ([&] { decodeAudio (file, block, [&] { return ++polls == stopAt; }); }),
                   "Cancelled");
        EXPECT_EQ (polls, stopAt);
    }
}

TEST (TruncatedAudio, AFlacDecoderThatStopsOnADamagedStreamEndsTheDecoding)
{
    // After the stream info, zeros: an empty second stream info block that
    // libFLAC cannot read past. On a file it took whole into its buffer it
    // stops there without reading on, while JUCE's reader pads the whole
    // claimed length with silence.
    auto flac = test::flacBytes (steadyTone(), 16);
    flac.resize (42);
    flac[4] &= 0x7f; // the stream info is no longer the last metadata block
    claimFlacFrames (flac, static_cast<std::uint64_t> (200.0 * 44100.0));
    flac.resize (flac.size() + 125, 0);
    const juce::MemoryBlock block (flac.data(), flac.size());
    int polls = 0;
    const auto failure = test::failureText (
        [&] { decodeAudio (juce::File ("/nowhere/a.flac"), block, [&polls] { return ++polls < 0; }); });
    EXPECT_EQ (failure, audioLimitsMessage);
    EXPECT_LE (polls, 2);
}

TEST (TruncatedAudio, AFileWhoseDataEndsBeforeAnyFrameIsRefusedByTheLimits)
{
    auto flac = test::flacBytes (steadyTone(), 16);
    claimFlacFrames (flac, static_cast<std::uint64_t> (claimedSeconds * 44100.0));
    flac.resize (test::findTag (flac, "fLaC") + 42 + 10); // the stream info and a few bytes of the first frame
    const juce::MemoryBlock block (flac.data(), flac.size());
    EXPECT_EQ (test::failureText ([&] { decodeAudio (juce::File ("/nowhere/a.flac"), block, {}); }),
               audioLimitsMessage);
}
} // namespace
} // namespace quorelle
