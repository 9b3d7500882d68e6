#include "engine/import/AudioSourceAnalysis.h"
#include "engine/import/SourceImport.h"
#include "engine/support/SourceFile.h"
#include "engine/timeline/Timeline.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/HeldHashingHelper.h"
#include "support/InChildProcess.h"
#include "support/ScratchFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace quorelle
{
namespace
{
// A short phrase with a pulse, a bass line and a chord: every feature has
// something to measure.
test::Pcm phrase (double rate, int channelCount)
{
    auto pcm = test::clickTrack (120.0, 6.0, rate, channelCount);
    test::addSine (pcm, 110.0, 0.15f);
    test::addSine (pcm, 261.63, 0.08f);
    test::addSine (pcm, 329.63, 0.08f);
    test::addSine (pcm, 392.0, 0.08f);
    return pcm;
}

// Every number of the frames, as bytes, in field order.
juce::String framesDigest (const Source& source)
{
    juce::MemoryOutputStream bytes;
    for (const auto& frame : source.features)
    {
        bytes.write (&frame.time, sizeof (frame.time));
        for (const auto value :
             { frame.rms, frame.onset, frame.lowOnset, frame.centroid, frame.flatness, frame.clarity })
            bytes.write (&value, sizeof (value));
        bytes.write (frame.chroma.data(), sizeof (frame.chroma));
        bytes.write (frame.bassChroma.data(), sizeof (frame.bassChroma));
        bytes.write (frame.registerBands.data(), sizeof (frame.registerBands));
    }
    return contentHash (bytes.getData(), bytes.getDataSize());
}

void expectSameAnalysis (const Source& a, const Source& b)
{
    EXPECT_EQ (framesDigest (a), framesDigest (b));
    EXPECT_EQ (a.features.size(), b.features.size());
    EXPECT_EQ (a.waveform, b.waveform);
    EXPECT_EQ (a.previewSamples, b.previewSamples);
    EXPECT_EQ (a.onsets, b.onsets);
    EXPECT_EQ (a.pitches, b.pitches);
    EXPECT_EQ (a.energy, b.energy);
    EXPECT_EQ (a.harmonicRatio, b.harmonicRatio);
    EXPECT_EQ (a.estimatedTempo, b.estimatedTempo);
    EXPECT_EQ (a.tempoConfidence, b.tempoConfidence);
    EXPECT_EQ (a.length, b.length);
}

TEST (AudioImport, FillsEveryAudioFieldOfTheSource)
{
    const test::ScratchFolder folder;
    const auto file = folder.write ("phrase.wav", test::wavBytes (phrase (44100.0, 2)));
    const auto source = importSource (file, 0.0, {});

    juce::FileInputStream stream (file);
    EXPECT_EQ (source.hash, juce::SHA256 (stream).toHexString());
    EXPECT_EQ (source.kind, juce::String ("Audio"));
    EXPECT_EQ (source.name, juce::String ("phrase.wav"));
    EXPECT_EQ (source.sampleRate, 44100.0);
    EXPECT_EQ (source.channels, 2);
    EXPECT_DOUBLE_EQ (source.durationSeconds, 6.0);
    EXPECT_GT (source.energy, 0.1);
    EXPECT_EQ (*std::max_element (source.waveform.begin(), source.waveform.end()), 1.0f);
    EXPECT_EQ (source.previewSamples.size(), 132300u);
    EXPECT_EQ (source.previewSampleRate, 22050.0);
    EXPECT_EQ (source.features.size(), 259u); // ceil(132300 / 512)
    EXPECT_GT (source.harmonicRatio, 0.0);
    EXPECT_LT (source.harmonicRatio, 1.0);
    EXPECT_GT (source.estimatedTempo, 0.0);
    EXPECT_EQ (source.tempo, source.estimatedTempo);
    EXPECT_EQ (source.length, secondsToTicks (6.0, {}, source.tempo));
    EXPECT_GT (std::accumulate (source.onsets.begin(), source.onsets.end(), 0.0f), 0.0f);
    // The bass (A) and the chord (C, E, G) carry the pitch weights.
    const auto strongest = std::max_element (source.pitches.begin(), source.pitches.end()) - source.pitches.begin();
    EXPECT_TRUE (strongest == 9 || strongest == 0 || strongest == 4 || strongest == 7) << strongest;
    EXPECT_TRUE (source.notes.empty());
}

TEST (AudioImport, PreviewKeepsAtMostThirtySeconds)
{
    const test::ScratchFolder folder;
    auto longTake = test::clickTrack (100.0, 40.0, 22050.0);
    EXPECT_EQ (importSource (folder.write ("long.wav", test::wavBytes (longTake)), 0.0, {}).previewSamples.size(),
               661500u);
    auto shortTake = test::clickTrack (100.0, 10.0, 22050.0);
    const auto source = importSource (folder.write ("short.wav", test::wavBytes (shortTake)), 0.0, {});
    EXPECT_EQ (source.previewSamples.size(), 220500u);
    EXPECT_EQ (source.previewSamples[1000], static_cast<float> (shortTake.channels[0][1000]));
}

TEST (AudioImport, TheSamePcmAsWavAiffAndFlacGivesIdenticalFrames)
{
    const test::ScratchFolder folder;
    const auto pcm = phrase (44100.0, 2);
    const auto wav = importSource (folder.write ("a.wav", test::wavBytes (pcm, 16)), 0.0, {});
    const auto aiff = importSource (folder.write ("a.aiff", test::aiffBytes (pcm, 16)), 0.0, {});
    const auto flac = importSource (folder.write ("a.flac", test::flacBytes (pcm, 16)), 0.0, {});
    expectSameAnalysis (wav, aiff);
    expectSameAnalysis (wav, flac);
}

// Pins the analysis bit for bit on one fixture. It changes legitimately only
// when a formula, a constant or the order of a sum in the analysis changes, or
// when JUCE's FFT or WAV reader does; never when the code is merely reorganised.
TEST (AudioImport, GoldenFramesOfAFixedFixture)
{
    const test::ScratchFolder folder;
    const auto source = importSource (folder.write ("golden.wav", test::wavBytes (phrase (44100.0, 2), 24)), 0.0, {});
    EXPECT_EQ (framesDigest (source),
               juce::String ("d8bdf4a1ed93c6157554ae26f097e359a6ae78bd4ccf7b2c3dad81d199d021a7"));
    // The 120 BPM clicks read between the whole lags 21 and 22 (123.05 and 117.45 BPM).
    EXPECT_EQ (source.estimatedTempo, 119.96497266430769);
    EXPECT_DOUBLE_EQ (source.tempoConfidence, 0.46135664485141609);
    EXPECT_DOUBLE_EQ (source.harmonicRatio, 0.78895570299641282);
    EXPECT_DOUBLE_EQ (source.energy, 0.14888230414022971);
}

// The longest file whose frames lie at the short hop, as the tempo's pulse
// does: its frames and tempo are pinned bit for bit like the fixture above,
// and change legitimately only for the same reasons.
TEST (AudioImport, GoldenFramesAndTempoOfNinetySeconds)
{
    auto pcm = test::clickTrack (117.45, 90.0, 22050.0);
    test::addSine (pcm, 110.0, 0.1f);
    test::addSine (pcm, 329.63, 0.05f);
    const test::ScratchFolder folder;
    const auto source = importSource (folder.write ("ninety.wav", test::wavBytes (pcm, 16)), 0.0, {});
    EXPECT_EQ (source.features.size(), 3876u); // ceil(90 x 22050 / 512)
    EXPECT_EQ (framesDigest (source),
               juce::String ("84be94907054e0852bc769c7cb81f4ea0901369846958d7c34324cdf7218b23e"));
    EXPECT_EQ (source.estimatedTempo, 117.45090313257334);
    EXPECT_EQ (source.tempoConfidence, 0.78);
    EXPECT_EQ (source.length, 169129);
}

TEST (AudioImport, TwoImportsAtOnceGiveTheResultsOfOneAfterTheOther)
{
    const test::ScratchFolder folder;
    const auto first = folder.write ("one.wav", test::wavBytes (phrase (48000.0, 2), 24));
    const auto second = folder.write ("two.flac", test::flacBytes (test::clickTrack (90.0, 12.0, 44100.0), 16));
    const auto firstAlone = importSource (first, 0.0, {});
    const auto secondAlone = importSource (second, 0.0, {});

    Source firstTogether, secondTogether;
    std::thread a ([&] { firstTogether = importSource (first, 0.0, {}); });
    std::thread b ([&] { secondTogether = importSource (second, 0.0, {}); });
    a.join();
    b.join();
    expectSameAnalysis (firstAlone, firstTogether);
    expectSameAnalysis (secondAlone, secondTogether);
}

TEST (AudioImport, HashAndAnalysisSeeTheSameBytesOfATruncatedWav)
{
    const test::ScratchFolder folder;
    auto bytes = test::wavBytes (test::clickTrack (120.0, 8.0, 22050.0));
    bytes.resize (test::wavDataOffset (bytes) + 4 * 22050 * 2); // 4 of the 8 seconds
    const auto file = folder.write ("cut.wav", bytes);
    const auto source = importSource (file, 0.0, {});
    EXPECT_EQ (source.hash, contentHash (bytes.data(), bytes.size()));
    EXPECT_DOUBLE_EQ (source.durationSeconds, 4.0);
    EXPECT_EQ (source.features.size(), 173u);
    EXPECT_EQ (source.estimatedTempo, 120.0); // two bars of 4 s
}

TEST (AudioImport, RefusesBadFilesWithTheirMessages)
{
    const test::ScratchFolder folder;
    struct Case
    {
        const char* name;
        test::Bytes bytes;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "empty.wav", {}, "Source must be between 1 byte and 256 MiB." },
        { "text.wav", { 'h', 'e', 'l', 'l', 'o' }, unsupportedAudioMessage },
        { "silent.wav", test::wavBytes (test::silence (44100.0, 2, 2.0)), silentAudioMessage },
        { "nine.wav", test::wavBytes (test::sine (200.0, 1.0, 8000.0, 0.5f, 9)), audioLimitsMessage },
        { "second.wav", test::wavBytes (test::sine (200.0, 1.0, 44100.0)), uncertainTempoMessage },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.bytes.empty() ? folder.path().getChildFile (c.name) : folder.write (c.name, c.bytes);
        if (c.bytes.empty())
            file.create();
        EXPECT_EQ (test::failureText ([&] { importSource (file, 0.0, {}); }), c.expected);
    }
    // One second imports once a tempo is given.
    EXPECT_EQ (importSource (folder.path().getChildFile ("second.wav"), 120.0, {}).tempo, 120.0);

    // Five minutes at 250 BPM would reach past 256 bars of 4/4.
    const auto longTake = folder.write ("long.wav", test::wavBytes (test::sine (200.0, 300.0, 8000.0), 8));
    EXPECT_EQ (test::failureText ([&] { importSource (longTake, 250.0, {}); }), timelineLimitMessage);
    EXPECT_EQ (importSource (longTake, 200.0, {}).length, 960000);
}

TEST (AudioImport, CancelStopsTheImportBetweenAndInsideStages)
{
    const test::ScratchFolder folder;
    const auto file = folder.write ("phrase.wav", test::wavBytes (phrase (44100.0, 1)));
    int total = 0;
    importSource (file, 0.0, [&total] { return ++total < 0; });
    for (const auto stopAt : { 1, 2, 3, 10, total / 2, total })
    {
        SCOPED_TRACE (stopAt);
        int polls = 0;
        EXPECT_EQ (
            test::failureText ([&] { importSource (file, 0.0, [&polls, stopAt] { return ++polls == stopAt; }); }),
            "Cancelled");
        EXPECT_EQ (polls, stopAt);
    }
}

// A stereo 48 kHz 16-bit WAV of `dataBytes` bytes of noise, its header written by hand.
test::Bytes noiseWav (std::size_t dataBytes)
{
    test::Bytes bytes;
    const auto text = [&bytes] (const char* chars) { bytes.insert (bytes.end(), chars, chars + 4); };
    const auto number = [&bytes] (std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
    };
    text ("RIFF");
    number (static_cast<std::uint32_t> (36 + dataBytes), 4);
    text ("WAVE");
    text ("fmt ");
    number (16, 4);
    number (1, 2); // PCM
    number (2, 2);
    number (48000, 4);
    number (48000 * 4, 4);
    number (4, 2);
    number (16, 2);
    text ("data");
    number (static_cast<std::uint32_t> (dataBytes), 4);
    std::mt19937_64 generator (11);
    for (std::size_t i = 0; i < dataBytes; ++i)
        bytes.push_back (static_cast<std::uint8_t> (generator() >> 56));
    return bytes;
}

// The decoding starts while the hash is still being computed: when it throws
// (a file no reader opens, a cancel), the bytes stay until the hashing helper
// has stopped. The helper is held inside its first chunk until the caller
// stops it, which happens only after the throw, and then reads the chunk. The
// file is large enough (48 MiB) that freeing its block unmaps it, so a read
// after the free crashes, and AddressSanitizer reports the hook's own read. In
// a child process, so that a crash fails this test alone.
TEST (AudioImport, KeepsTheBytesUntilTheHashingHelperHasStoppedWhenTheDecodingThrows)
{
    const test::ScratchFolder folder;
    auto noise = noiseWav (std::size_t { 48 } << 20);
    const auto wav = folder.write ("noise.wav", noise);
    std::fill (noise.begin(), noise.begin() + 64, std::uint8_t { 0 });
    const auto unreadable = folder.write ("unreadable.wav", noise);

    struct Case
    {
        const char* name;
        juce::File file;
        bool cancel;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "no reader opens it", unreadable, false, std::string ("exited normally: ") + unsupportedAudioMessage },
        { "cancelled in the decoding", wav, true, "exited normally: Cancelled" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = test::runInChildProcess (
            [&]
            {
                const auto expected = test::readBytes (c.file);
                test::HeldHashingHelper held (expected.data());
                const auto failure = test::failureText (
                    [&]
                    {
                        SourceFileHashing read (c.file, {}, held.seams);
                        if (! held.waitUntilHolding())
                            throw std::runtime_error ("the helper never started hashing");
                        Source source;
                        analyseAudioSource (source, c.file, read, 0.0, [&] { return c.cancel; });
                    });
                return failure + (held.verdict() == "first chunk intact" ? "" : ", " + held.verdict());
            });
        EXPECT_EQ (outcome.describe(), c.expected);
    }
}
} // namespace
} // namespace quorelle
