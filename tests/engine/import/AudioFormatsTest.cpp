/*
 * Tests the import's audio format layer. Each file pattern offered to the user is paired, in
 * order, with a fixture that must open through the registered formats and deliver exactly the
 * promised frame count, rate and mono layout. Readers are built over in-memory blocks that the
 * caller keeps alive for as long as it holds the reader. Further cases check seeking and reads
 * past the end on four compressed fixtures. They also check that damaged or mislabelled bytes
 * either fail with a known message or decode a plausible length, and that counting a file's length
 * polls the cancel callback.
 */
#include "engine/import/AudioFormats.h"
#include "engine/import/AudioDecoding.h"
#include "engine/import/FfmpegAudioFormat.h"
#include "engine/import/SourceFilePatterns.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorelle
{
namespace
{
using test::Bytes;

// Copies the fixture bytes into a JUCE block so a reader can stream them from memory.
juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

// The bytes go into the caller's block rather than a local one, so the memory handed to
// createAudioReader lives on for as long as the caller holds the reader.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::String& fileName, const Bytes& bytes,
                                                    juce::MemoryBlock& keep)
{
    // A fresh manager per call, so each reader sees only what registerAudioFormats adds.
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    keep = blockOf (bytes);
    // The path does not exist on disk; only its name travels with the in-memory bytes.
    return createAudioReader (formats, juce::File ("/nowhere/" + fileName), keep);
}

// One row per offered audio pattern, in the same order as sourceFilePatterns lists them.
struct PatternCase
{
    const char* extension;
    // Held as a callable, so a row reads or synthesises its fixture only when the loop reaches it.
    std::function<Bytes()> bytes;
    const char* formatName;
    juce::int64 frames; // what the reader promises and delivers
    double rate;
};

const test::Pcm& toneSecond()
{
    // A function-local static, so the one-second tone is generated once and shared by every WAV,
    // AIFF and FLAC row.
    static const auto pcm = test::sine (440.0, 1.0, 44100.0, 0.0625f); // as the committed files
    return pcm;
}

Bytes committed (const char* name)
{
    return test::readBytes (test::committedAudioFixture (name));
}

// The lengths of the lossy files are what FFmpeg's own command-line decoder
// gives for them too: MP3 and raw AAC keep the encoder's priming and padding,
// MP4 drops the priming, and the WMA encoder left out the last partial block.
std::vector<PatternCase> patternCases()
{
    // Several extensions reuse one fixture; for example, the .wmv, .asf and .wm rows all decode
    // tone.wma. The MP3 row expects 46080 frames, 1980 more than the 44100 the tone holds, and the
    // WMA rows expect 43008, 1092 fewer.
    return {
        { ".wav", [] { return test::wavBytes (toneSecond()); }, "WAV file", 44100, 44100.0 },
        { ".bwf", [] { return test::wavBytes (toneSecond()); }, "WAV file", 44100, 44100.0 },
        { ".aiff", [] { return test::aiffBytes (toneSecond()); }, "AIFF file", 44100, 44100.0 },
        { ".aif", [] { return test::aiffBytes (toneSecond()); }, "AIFF file", 44100, 44100.0 },
        { ".flac", [] { return test::flacBytes (toneSecond()); }, "FLAC file", 44100, 44100.0 },
        { ".ogg", [] { return committed ("tone.ogg"); }, "Ogg-Vorbis file", 44100, 44100.0 },
        { ".opus", [] { return committed ("tone.opus"); }, "Opus file", 48000, 48000.0 },
        { ".mp3", [] { return committed ("tone.mp3"); }, "MP3 file", 46080, 44100.0 },
        { ".wmv", [] { return committed ("tone.wma"); }, "Windows Media", 43008, 44100.0 },
        { ".asf", [] { return committed ("tone.wma"); }, "Windows Media", 43008, 44100.0 },
        { ".wm", [] { return committed ("tone.wma"); }, "Windows Media", 43008, 44100.0 },
        { ".wma", [] { return committed ("tone.wma"); }, "Windows Media", 43008, 44100.0 },
        { ".m4a", [] { return committed ("tone.m4a"); }, "MPEG-4 audio", 45056, 44100.0 },
        { ".aac", [] { return committed ("tone.aac"); }, "MPEG-4 audio", 46080, 44100.0 },
        { ".mp4", [] { return committed ("tone-video.mp4"); }, "MPEG-4 audio", 45056, 44100.0 },
    };
}

TEST (AudioFormats, EveryOfferedAudioPatternOpensAndDecodesItsPromisedLength)
{
    // Splits on semicolons, with no quote characters.
    const auto offered = juce::StringArray::fromTokens (sourceFilePatterns(), ";", "");
    const auto cases = patternCases();
    // The loop compares pattern i with row i, so the two MIDI patterns the table leaves out must
    // come after every audio pattern.
    ASSERT_EQ (static_cast<int> (cases.size()), offered.size() - 2); // all but the two MIDI patterns

    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.extension);
        EXPECT_EQ (offered[static_cast<int> (i)], juce::String ("*") + c.extension);

        juce::MemoryBlock keep;
        const auto reader = readerFor (juce::String ("tone") + c.extension, c.bytes(), keep);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), juce::String (c.formatName));
        // The length must already be exact before any read, not corrected afterwards.
        EXPECT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->numChannels, 1u);

        // Exactly the promised length arrives: the last frames are real audio
        // and the read of the whole length succeeds.
        juce::AudioBuffer<float> all (1, static_cast<int> (c.frames));
        ASSERT_TRUE (reader->read (all.getArrayOfWritePointers(), 1, 0, static_cast<int> (c.frames)));
        // Checks the third quarter of the frames. For 44100 frames, that is samples 22050 to
        // 33074, whose peak must come close to the 0.0625 amplitude.
        EXPECT_GT (all.getMagnitude (0, static_cast<int> (c.frames) / 2, static_cast<int> (c.frames) / 4), 0.05f);

        const auto audio = decodeAudio (*reader, {});
        // For the MP3 row, that is 46080 / 44100, about 1.045 s.
        EXPECT_DOUBLE_EQ (audio.durationSeconds, static_cast<double> (c.frames) / c.rate);
        // Lossy coding and the encoders' padding move the level a little.
        EXPECT_NEAR (audio.energy, 0.0625 / std::sqrt (2.0), 0.004);
    }
}

// Seeks back and forth give the samples of a read straight through, reads past
// the end are silent, and a reader that promised more than the stream holds
// lowers its length to what the stream held.
TEST (AudioFormats, OurReadersReadExactlyWhatTheyPromiseFromAnyPosition)
{
    for (const auto* name : { "tone.opus", "tone.m4a", "tone.aac", "tone.wma" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock keep;
        const auto reader = readerFor (name, committed (name), keep);
        ASSERT_NE (reader, nullptr);
        // Taken once, because later steps overwrite lengthInSamples.
        const auto frames = static_cast<int> (reader->lengthInSamples);

        juce::AudioBuffer<float> whole (1, frames);
        ASSERT_TRUE (reader->read (whole.getArrayOfWritePointers(), 1, 0, frames));
        juce::AudioBuffer<float> part (1, 1000);
        // Jumps forward to 30000, back to 5, then forward to 20000, so both backward and forward
        // seeks are compared with the straight read. All three windows end before 43008, the
        // shortest length here.
        for (const auto start : { 30000, 5, 20000 })
        {
            ASSERT_TRUE (reader->read (part.getArrayOfWritePointers(), 1, start, 1000));
            for (int j = 0; j < 1000; ++j)
                ASSERT_EQ (part.getSample (0, j), whole.getSample (0, start + j)) << start + j;
        }

        juce::AudioBuffer<float> tail (1, 500);
        tail.clear();
        // The sentinel in the last slot shows that the reader wrote zeros past the end rather than
        // leaving the buffer untouched.
        tail.setSample (0, 499, 7.0f);
        // Reads 100 real frames and then 400 frames past the end.
        ASSERT_TRUE (reader->read (tail.getArrayOfWritePointers(), 1, frames - 100, 500));
        for (int j = 0; j < 100; ++j)
            ASSERT_EQ (tail.getSample (0, j), whole.getSample (0, frames - 100 + j)) << j;
        EXPECT_EQ (tail.getMagnitude (0, 100, 400), 0.0f);

        // Inflates the promise by 4096 frames to imitate a reader that overestimated. The read
        // that crosses the real end must shrink it back.
        reader->lengthInSamples = frames + 4096;
        juce::AudioBuffer<float> beyond (1, 8192);
        beyond.clear();
        beyond.setSample (0, 8191, 7.0f);
        // Starts 4096 frames before the real end and asks for 8192. The first half must match the
        // straight read, and the second half, sentinel included, must be zero.
        ASSERT_TRUE (reader->read (beyond.getArrayOfWritePointers(), 1, frames - 4096, 8192));
        EXPECT_EQ (reader->lengthInSamples, frames);
        for (int j = 0; j < 4096; ++j)
            ASSERT_EQ (beyond.getSample (0, j), whole.getSample (0, frames - 4096 + j)) << j;
        EXPECT_EQ (beyond.getMagnitude (0, 4096, 4096), 0.0f);

        // A read that starts past the real end finds the same.
        reader->lengthInSamples = frames + 8192;
        // This read begins 100 frames past the real end but inside the inflated length, so no
        // stream frame is reached at all.
        ASSERT_TRUE (reader->read (beyond.getArrayOfWritePointers(), 1, frames + 100, 1000));
        EXPECT_EQ (reader->lengthInSamples, frames);
    }
}

TEST (AudioFormats, DamagedCompressedFilesAreRefusedOrDecodeWhatIsThere)
{
    struct Damage
    {
        const char* name;
        std::function<void (Bytes&)> apply;
    };
    const std::vector<Damage> damages {
        { "cut in half", [] (Bytes& b) { b.resize (b.size() / 2); } },
        { "header only", [] (Bytes& b) { b.resize (std::min<std::size_t> (b.size(), 64)); } },
        { "middle overwritten",
          [] (Bytes& b)
          {
              // Overwrites the middle third with bytes derived from their index, so every run
              // damages the file identically.
              for (auto i = b.size() / 3; i < 2 * b.size() / 3; ++i)
                  b[i] = static_cast<std::uint8_t> (i * 131);
          } },
    };
    // Any failure whose text is not one of these fails the test.
    const juce::StringArray allowed { unsupportedAudioMessage, audioDecodingFailedMessage, audioLimitsMessage,
                                      silentAudioMessage, nonFiniteSamplesMessage };

    for (const auto* name : { "tone.m4a", "tone.opus", "tone.aac", "tone.wma", "tone.mp3", "tone.ogg" })
        for (const auto& damage : damages)
        {
            SCOPED_TRACE (juce::String (name) + ", " + damage.name);
            auto bytes = committed (name);
            damage.apply (bytes);
            const auto block = blockOf (bytes);
            DecodedAudio audio;
            const auto failure = test::failureText (
                [&] { audio = decodeAudio (juce::File ("/nowhere/").getChildFile (name), block, {}); });
            // An empty failure text means decodeAudio returned normally.
            if (failure.empty())
            {
                // What decodes is analysed at the length the reader gave.
                EXPECT_GT (audio.durationSeconds, 0.0);
                // The longest promise among these files is about 1.045 s, so a damaged file may
                // not claim much more than the whole tone.
                EXPECT_LE (audio.durationSeconds, 1.1);
            }
            else
            {
                EXPECT_TRUE (allowed.contains (failure)) << failure;
            }
        }
}

TEST (AudioFormats, TextNamedAsAudioIsUnsupported)
{
    for (const auto* name : { "notes.wav", "notes.mp3", "notes.m4a", "notes.opus", "notes.wma", "notes.flac" })
    {
        SCOPED_TRACE (name);
        // The same text bytes go under every extension, and each must be refused with the same
        // message.
        const juce::String text ("This is not audio, only text that happens to carry an audio file name.\n");
        juce::MemoryBlock block (text.toRawUTF8(), text.getNumBytesAsUTF8());
        EXPECT_EQ (test::failureText ([&] { decodeAudio (juce::File ("/nowhere/").getChildFile (name), block, {}); }),
                   unsupportedAudioMessage);
    }
}

TEST (AudioFormats, CountingALongFileCanBeCancelled)
{
    int polls = 0;
    // The cancel callback answers false on its first poll and true from the second on.
    FfmpegAudioFormat format ("MPEG-4 audio", { ".m4a" }, [&polls] { return ++polls > 1; });
    auto block = blockOf (committed ("tone.m4a"));
    EXPECT_EQ (test::failureText (
                   [&]
                   {
                       // The stream refers to the block without copying it, and createReaderFor is
                       // told it may delete the stream.
                       std::unique_ptr<juce::AudioFormatReader> reader (
                           format.createReaderFor (new juce::MemoryInputStream (block, false), true));
                   }),
               "Cancelled");
    // Exactly two polls shows that counting stopped at the first true answer.
    EXPECT_EQ (polls, 2);
}
} // namespace
} // namespace quorelle
