/*
 * Exercises storeCapture, which writes a captured take to a new file in the user's data folder,
 * and capturedSession, which builds a session around a stored take. A MIDI take becomes a type-1
 * MIDI file at 960 ticks per beat. Its ticks follow the take's timestamps and any tempo changes
 * inside it. An audio take becomes a mono 24-bit WAV at its own rate. The fixture points
 * XDG_DATA_HOME at a scratch folder, and the written files are read back to check ticks, notes,
 * controllers, samples and folder modes; refused takes are checked by their failure text and by
 * leaving no folder behind.
 */
#include "session/CaptureFiles.h"
#include "engine/import/SourceImport.h"
#include "support/FailureText.h"
#include "support/MidoReader.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

namespace quorelle
{
namespace
{
using test::ScopedEnvironment;

// Takes the message by value and returns the stamped copy, so one message can be placed at several
// times; the time is in seconds from the start of the take.
juce::MidiMessage at (juce::MidiMessage message, double seconds)
{
    message.setTimeStamp (seconds);
    return message;
}

// Builds a routed MIDI take at 48 kHz whose silent audio buffer only sets the take's length: 2.0 s
// gives 96000 samples, which the tests then expect as the end-of-track tick.
CaptureRecording midiTake (std::vector<juce::MidiMessage> midi, double seconds, double bpm = 120.0)
{
    CaptureRecording take;
    take.midiRouting = true;
    take.sampleRate = 48000.0;
    take.bpm = bpm;
    take.midi = std::move (midi);
    // The sample count is truncated from seconds times rate; the end of track is derived from this
    // length, e.g. 2 s at 120 BPM ends at tick 3840.
    take.audio.assign (static_cast<std::size_t> (seconds * take.sampleRate), 0.0f);
    return take;
}

// Fills the take with a sine of amplitude 0.5 stepping 0.05 radians a sample, so every value stays
// within [-0.5, 0.5] and survives 24-bit storage; zero samples gives an empty take, which
// storeCapture refuses.
CaptureRecording audioTake (std::size_t samples, double sampleRate = 44100.0)
{
    CaptureRecording take;
    take.sampleRate = sampleRate;
    for (std::size_t i = 0; i < samples; ++i)
        take.audio.push_back (0.5f * static_cast<float> (std::sin (static_cast<double> (i) * 0.05)));
    return take;
}

// Converts a value from the read-back tree to a 64-bit integer so expectations compare whole
// numbers, e.g. the tempo 500000.
juce::int64 asInt (const juce::var& v)
{
    return static_cast<juce::int64> (v);
}

// Members are initialised in declaration order: the scratch folder exists before XDG_DATA_HOME is
// pointed at it, and captures is the folder the stored files are expected in.
class CaptureFiles : public ::testing::Test
{
protected:
    test::ScratchFolder data;
    ScopedEnvironment xdg { "XDG_DATA_HOME", data.path().getFullPathName().toStdString() };
    juce::File captures = data.path().getChildFile ("MIRAVOLTEKS/Quorelle/Captures");
};

TEST_F (CaptureFiles, AMidiTakePlacesMessagesOnTheTicksTheirTimesReach)
{
    // At 120 BPM a second is 1920 ticks: 0.5 s is tick 960 and the 2 s buffer ends at 3840.
    const auto take = midiTake ({ at (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0.5),
                                  at (juce::MidiMessage::noteOff (1, 60), 1.0),
                                  at (juce::MidiMessage::controllerEvent (2, 1, 64), 1.25) },
                                2.0);
    // Only the written file of the returned result is kept; its folder and name are checked next.
    const auto file = storeCapture (take).file;

    EXPECT_EQ (file.getParentDirectory(), captures);
    // The name is a fixed prefix followed by 32 lowercase hexadecimal digits, as the next checks
    // take apart.
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Quorelle_capture_*.mid", false)) << file.getFileName();
    const auto uuid = file.getFileNameWithoutExtension().fromFirstOccurrenceOf ("Quorelle_capture_", false, false);
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef")) << uuid;

    const auto read = test::readWithMido (file);
    EXPECT_EQ (static_cast<int> (read["type"]), 1);
    // 960 ticks per beat at 120 BPM, where a beat lasts 0.5 s, gives 1920 ticks a second.
    EXPECT_EQ (static_cast<int> (read["ticksPerBeat"]), 960);
    ASSERT_EQ (read["tracks"].size(), 1);
    const auto& track = read["tracks"][0];
    ASSERT_EQ (track["tempos"].size(), 1);
    EXPECT_EQ (asInt (track["tempos"][0][0]), 0);
    // 500000 microseconds per quarter note is the 120 BPM of the take, written once at tick 0.
    EXPECT_EQ (asInt (track["tempos"][0][1]), 500000);
    ASSERT_EQ (track["notes"].size(), 1);
    // Each note entry holds start, end and pitch: 0.5 s is tick 960, and the note-off at 1.0 s is
    // tick 1920.
    EXPECT_EQ (asInt (track["notes"][0][0]), 960);
    EXPECT_EQ (asInt (track["notes"][0][1]), 1920);
    EXPECT_EQ (asInt (track["notes"][0][2]), 60);
    ASSERT_EQ (track["controls"].size(), 1);
    // The controller at 1.25 s lands on 1.25 × 1920 = 2400.
    EXPECT_EQ (asInt (track["controls"][0][0]), 2400);
    EXPECT_EQ (asInt (track["end"]), 3840);
}

TEST_F (CaptureFiles, ATempoChangeInTheTakeMovesTheLaterTicks)
{
    // 120 BPM for 1 s (1920 ticks), then 60 BPM: a second more is 960 ticks.
    const auto take = midiTake ({ at (juce::MidiMessage::tempoMetaEvent (1000000), 1.0),
                                  at (juce::MidiMessage::noteOn (1, 62, static_cast<juce::uint8> (90)), 2.0) },
                                3.0);
    const auto read = test::readWithMido (storeCapture (take).file);
    const auto& track = read["tracks"][0];
    ASSERT_EQ (track["tempos"].size(), 2);
    // The second tempo sits where the first second ends: 1.0 s × 1920 = 1920.
    EXPECT_EQ (asInt (track["tempos"][1][0]), 1920);
    ASSERT_EQ (track["notes"].size(), 1);
    // The note at 2.0 s: 1920 ticks for the first second plus 1.0 s × 960 at 60 BPM = 2880.
    EXPECT_EQ (asInt (track["notes"][0][0]), 2880);
    // The 3 s buffer ends at 1920 + 2 × 960 = 3840.
    EXPECT_EQ (asInt (track["end"]), 3840);
}

TEST_F (CaptureFiles, ANoteOnOnTheLastTickStillHasALength)
{
    // The note-on falls exactly on the end of the 1 s buffer (tick 1920).
    const auto take = midiTake ({ at (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0.0),
                                  at (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (100)), 1.0) },
                                1.0);
    const auto file = storeCapture (take).file;
    const auto read = test::readWithMido (file);
    const auto& notes = read["tracks"][0]["notes"];
    ASSERT_EQ (notes.size(), 2);
    // The note-on at the buffer's end has no note-off in the take, so it is closed one tick later
    // at 1921.
    EXPECT_EQ (asInt (notes[1][0]), 1920);
    EXPECT_EQ (asInt (notes[1][1]), 1921);
    // The end of track moves past the buffer end to 1921 so that closing note stays inside the
    // track.
    EXPECT_EQ (asInt (read["tracks"][0]["end"]), 1921);

    // Importing the file back at 120 BPM must still yield that note with a positive length.
    const auto source = importSource (file, 120.0, {});
    ASSERT_EQ (source.notes.size(), 2u);
    EXPECT_GT (source.notes[1].end, source.notes[1].start);
}

TEST_F (CaptureFiles, AnAudioTakeIsAMono24BitWavAtItsRate)
{
    const auto take = audioTake (4410, 44100.0);
    const auto file = storeCapture (take).file;
    EXPECT_TRUE (file.getFileName().matchesWildcard ("Quorelle_capture_*.wav", false));

    juce::WavAudioFormat format;
    // The reader is handed the raw stream and told to delete it, so the unique_ptr owns both.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    ASSERT_EQ (reader->lengthInSamples, 4410);
    juce::AudioBuffer<float> samples (1, 4410);
    ASSERT_TRUE (reader->read (&samples, 0, 4410, 0, true, false));
    float worst = 0.0f;
    for (int i = 0; i < 4410; ++i)
        worst = std::max (worst, std::abs (samples.getSample (0, i) - take.audio[static_cast<std::size_t> (i)]));
    // A 24-bit step is about 1.2e-7, so an error under 1e-6 shows the samples were stored at full
    // depth.
    EXPECT_LT (worst, 1.0e-6f);
}

TEST_F (CaptureFiles, FoldersAreCreatedForThisUserAlone)
{
    // With umask 0 the modes come from storeCapture alone; the old mask is restored before any
    // assertion can end the test.
    const ::mode_t previousMask = ::umask (0);
    const auto failure = test::failureText ([] { storeCapture (audioTake (10)); });
    ::umask (previousMask);
    ASSERT_EQ (failure, "");
    for (const auto* path : { "MIRAVOLTEKS", "MIRAVOLTEKS/Quorelle", "MIRAVOLTEKS/Quorelle/Captures" })
    {
        struct stat info {};
        ASSERT_EQ (::stat (data.path().getChildFile (path).getFullPathName().toRawUTF8(), &info), 0);
        // Each level of the folder chain must be 0700, with no setuid, setgid or sticky bits.
        EXPECT_EQ (info.st_mode & 07777, 0700u) << path;
    }
}

TEST_F (CaptureFiles, RefusesTakesThatCannotBeStored)
{
    const auto note = at (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0.5);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        CaptureRecording take;
        const char* message;
    };
    // Cases that need a field the helpers cannot set are adjusted by index after this list, so a
    // reordering must keep indices 7, 10, 11 and 12 pointing at their cases.
    std::vector<Case> cases = {
        { "an audio take without samples", audioTake (0), "No audio was captured." },
        { "a MIDI take without messages", midiTake ({}, 1.0), "No routed MIDI was captured." },
        { "a MIDI take at 19 BPM", midiTake ({ note }, 1.0, 19.0), captureRefusedMessage },
        { "a MIDI take at 301 BPM", midiTake ({ note }, 1.0, 301.0), captureRefusedMessage },
        { "a MIDI take without a tempo", midiTake ({ note }, 1.0, 0.0), captureRefusedMessage },
        { "a MIDI take at NaN BPM", midiTake ({ note }, 1.0, nan), captureRefusedMessage },
        { "a MIDI take at a time that is not a number", midiTake ({ at (note, nan) }, 1.0), captureRefusedMessage },
        { "an audio take at 500 BPM", audioTake (10), captureRefusedMessage },
        { "an audio take at 0 Hz", audioTake (10, 0.0), captureRefusedMessage },
        { "an audio take at -44100 Hz", audioTake (10, -44100.0), captureRefusedMessage },
        { "a MIDI take at NaN Hz", midiTake ({ note }, 1.0), captureRefusedMessage },
        { "an audio take with an infinite sample", audioTake (10), captureRefusedMessage },
        { "an audio take with a NaN sample", audioTake (10), captureRefusedMessage },
    };
    // The audio take at 500 BPM is refused, while the same take at audioTake's default tempo is
    // accepted at the end of this test.
    cases[7].take.bpm = 500.0;
    cases[10].take.sampleRate = nan;
    cases[11].take.audio[3] = std::numeric_limits<float>::infinity();
    cases[12].take.audio[9] = std::numeric_limits<float>::quiet_NaN();

    for (const auto& c : cases)
        EXPECT_EQ (test::failureText ([&] { storeCapture (c.take); }), c.message) << c.what;
    // Every refusal happens before any folder is created.
    EXPECT_FALSE (data.path().getChildFile ("MIRAVOLTEKS").exists()) << "a refused take creates nothing";

    // The edges are accepted: 20 and 300 BPM, and an audio take without a tempo.
    for (const double bpm : { 20.0, 300.0 })
        EXPECT_EQ (test::failureText ([&] { storeCapture (midiTake ({ note }, 1.0, bpm)); }), "") << bpm;
    EXPECT_EQ (test::failureText ([] { storeCapture (audioTake (10)); }), "");
}

TEST_F (CaptureFiles, FailsWithoutAFolderToStoreIn)
{
    // XDG_DATA_HOME names a folder that does not exist and HOME is relative, so storeCapture must
    // fail rather than create the data folder or fall back on a relative path.
    const ScopedEnvironment missing ("XDG_DATA_HOME", data.path().getChildFile ("absent").getFullPathName().toStdString());
    const ScopedEnvironment noHome ("HOME", std::string ("relative"));
    EXPECT_EQ (test::failureText ([] { storeCapture (audioTake (10)); }), "Cannot create local capture folder.");

    // A file where the captures folder belongs.
    const ScopedEnvironment back ("XDG_DATA_HOME", data.path().getFullPathName().toStdString());
    // The parent folder exists, but a plain file holds the captures folder's name, so creating
    // that folder fails.
    ASSERT_TRUE (data.path().getChildFile ("MIRAVOLTEKS/Quorelle").createDirectory());
    ASSERT_TRUE (captures.replaceWithText ("in the way"));
    EXPECT_EQ (test::failureText ([] { storeCapture (audioTake (10)); }), "Cannot create local capture folder.");
}

TEST_F (CaptureFiles, TheSessionOfATakeKeepsTheHostTempoAndTheCentreOfAnEmptySession)
{
    const auto stored =
        storeCapture (midiTake ({ at (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0.0),
                                  at (juce::MidiMessage::noteOff (1, 60), 0.5),
                                  at (juce::MidiMessage::noteOn (1, 67, static_cast<juce::uint8> (100)), 1.0),
                                  at (juce::MidiMessage::noteOff (1, 67), 1.5) },
                                8.0, 100.0));

    SessionState empty;
    empty.tonicOverride = 9;
    // A host tempo of 0 means none: the capture tempo 100 becomes the override, and a session
    // without sources keeps its tonic override 9.
    const auto withoutHost = capturedSession (empty, stored, 100.0, 0.0, {}, SessionEngine::standard());
    EXPECT_EQ (withoutHost.tempoOverride, 100.0) << "no host tempo: the capture tempo is the correction";
    EXPECT_EQ (withoutHost.tonicOverride, 9) << "the centre of a session without sources is kept";
    ASSERT_EQ (withoutHost.sources.size(), 1u);
    EXPECT_EQ (withoutHost.sources[0].path, stored.file.getFullPathName());
    EXPECT_EQ (withoutHost.sources[0].hostTempo, 0.0);
    EXPECT_FALSE (withoutHost.hasResult);
    // The analysis hash is filled even though no result has been computed yet.
    EXPECT_FALSE (withoutHost.analysis.hash.isEmpty());

    SessionState withSources = withoutHost;
    withSources.tonicOverride = 4;
    // A host tempo of 120 leaves the tempo automatic (override 0), and because the session already
    // had sources the capture replaces it whole, resetting the tonic override to -1.
    const auto withHost = capturedSession (withSources, stored, 100.0, 120.0, {}, SessionEngine::standard());
    EXPECT_EQ (withHost.tempoOverride, 0.0) << "the host gave a tempo: automatic";
    EXPECT_EQ (withHost.tonicOverride, -1) << "a capture replaces a session with sources whole";
    EXPECT_EQ (withHost.sources[0].hostTempo, 120.0);
}

} // namespace
} // namespace quorelle
