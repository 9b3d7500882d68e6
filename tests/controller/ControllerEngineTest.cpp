/*
 * Runs SessionController on SessionEngine::standard() with MIDI and WAV files written to the
 * scratch folder. After a chain of commands, the serialized envelope read back through
 * readSessionEnvelope must give the same state and both histories. Several MIDI files must import
 * in list order and match single imports, and the first failure must be reported by list position.
 * For audio sources the tests check timeline lengths from the tempo map and the preview published
 * to PlaybackExchange. A restore in a second controller must decode the previews again and mark a
 * file changed since the save as unavailable.
 */
#include "ControllerFixture.h"

#include "session/SessionEnvelope.h"
#include "support/AudioFixtures.h"
#include "support/SourceFixtures.h"

namespace quorelle::test
{
namespace
{
// The controller on the real engine: import, analysis, composition and the
// envelope the session reader loads again.
class ControllerEngineTest : public ControllerTest
{
protected:
    // This only sets a flag; it must run before the first controller() call, which builds the
    // controller with the engine it picks.
    void SetUp() override { useRealEngine(); }

    juce::File loopFile (const juce::String& name, int transpose = 0)
    {
        // Non-drum pitches are shifted by `transpose`, so each file written with a different value
        // has its own content and hash; drums stay put.
        auto notes = sixteenBarLoop().notes;
        for (auto& n : notes)
            if (n.channel != drumChannel)
                n.pitch += transpose;
        // The tempo event is 500000 microseconds per quarter note, which is 120 BPM.
        return folder.write (name, midiFileBytes (notes, { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) }));
    }
};

TEST_F (ControllerEngineTest, TheEnvelopeOfEveryCommitReadsBackWithItsHistories)
{
    auto taken = settle ([&] (SessionController& c)
                         { c.importFiles ({ loopFile ("loop.mid").getFullPathName() }, 0.0, false); });
    ASSERT_EQ (taken.status, "Source analyzed. Check centre and BPM, then Generate.") << taken.detail;
    taken = generateOnce (3);
    ASSERT_EQ (taken.status, "Joint composition ready. Preview or export MIDI.") << taken.detail;
    EXPECT_GT (exchange->publishedLength.load(), 0);
    settle ([] (SessionController& c) { c.toggleLock (0); });
    settle ([] (SessionController& c) { c.toggleMute (1, false); });
    // After the undo, the current state is the locked one. The undo history ends at the generated
    // state, and the muted state waits in the redo history.
    taken = settle ([] (SessionController& c) { c.undo (false); });
    ASSERT_EQ (taken.status, "Undo restored.") << taken.detail;

    const auto restored = readSessionEnvelope (controller().serializedState());
    // The state read back from the envelope must serialize exactly like the live snapshot.
    EXPECT_EQ (sessionJson (restored.state), sessionJson (*taken.state));
    ASSERT_EQ (restored.undoHistory.size(), 3u); // fresh, imported, generated
    ASSERT_EQ (restored.redoHistory.size(), 1u);
    EXPECT_TRUE (restored.redoHistory[0].composition.roles[1].muted);
    EXPECT_TRUE (restored.undoHistory.back().hasResult);
    // The last undo entry is the state right after generate, before role 0 was locked.
    EXPECT_FALSE (restored.undoHistory.back().composition.roles[0].locked);
    EXPECT_TRUE (restored.undoHistory.front().sources.empty());

    const auto redone = settle ([] (SessionController& c) { c.undo (true); });
    EXPECT_EQ (redone.status, "Redo restored.");
    EXPECT_TRUE (redone.state->composition.roles[1].muted);
}

TEST_F (ControllerEngineTest, SeveralFilesImportInTheirOrderWithTheFirstFailureInThatOrder)
{
    juce::StringArray files;
    for (int i = 0; i < 6; ++i)
        files.add (loopFile ("loop" + juce::String (i) + ".mid", i).getFullPathName());
    const auto taken = settle ([&] (SessionController& c) { c.importFiles (files, 0.0, false); });
    ASSERT_EQ (taken.state->sources.size(), 6u) << taken.detail;
    for (int i = 0; i < 6; ++i)
    {
        const auto alone = importSource (juce::File (files[i]), 0.0, {});
        const auto& source = taken.state->sources[static_cast<std::size_t> (i)];
        EXPECT_EQ (source.path, files[i]);
        // Each imported source must equal a single import of the same file in hash and note count,
        // at the same position.
        EXPECT_EQ (source.hash, alone.hash);
        EXPECT_EQ (source.notes.size(), alone.notes.size());
    }
    // Analysis over the imported list must hash as a direct analyse() call with no tempo or tonic
    // override.
    EXPECT_EQ (taken.state->analysis.hash, analyse (taken.state->sources, 0.0, -1).hash);

    // Two broken files: the message is the first one's, as one after the other.
    const auto empty = folder.write ("empty.mid", Bytes {});
    auto broken = files;
    // Index 2 is an empty file and index 4 does not exist. The expected detail is the message from
    // importing the empty file alone, since it comes first in the list.
    broken.set (4, "/no/such/file.mid");
    broken.set (2, empty.getFullPathName());
    juce::String sequentialMessage;
    try
    {
        importSource (empty, 0.0, {});
    }
    catch (const std::exception& failure)
    {
        sequentialMessage = failure.what();
    }
    const auto refused = settle ([&] (SessionController& c) { c.importFiles (broken, 0.0, false); });
    EXPECT_EQ (refused.detail, sequentialMessage);
    // Comparing the state pointers shows that the refused import committed nothing.
    EXPECT_EQ (refused.state, taken.state);
}

// Two audio files import side by side (under the thread sanitizer too): each
// gets its length on the timeline, and only the first one's preview is published.
TEST_F (ControllerEngineTest, AudioSourcesGetTheirTimelineLengthAndTheFirstPreviewIsPublished)
{
    // A 6-second click track at 44100 Hz and a 4-second sine at 22050 Hz give two audio sources
    // with different lengths and rates.
    const auto first = folder.write ("clicks.wav", wavBytes (clickTrack (120.0, 6.0, 44100.0)));
    const auto second = folder.write ("tone.wav", wavBytes (sine (220.0, 4.0, 22050.0)));
    const auto taken = settle (
        [&] (SessionController& c) {
            c.importFiles ({ first.getFullPathName(), second.getFullPathName() }, 120.0, false);
        });
    ASSERT_EQ (taken.state->sources.size(), 2u) << taken.detail;
    for (const auto& source : taken.state->sources)
        EXPECT_EQ (source.length, ticksAfterSeconds (source.durationSeconds, source.offset,
                                                     taken.state->analysis.tempoMap, taken.state->analysis.bpm));
    const auto& audio = taken.state->sources[0];
    PlaybackReader reader;
    // The slot must be claimed before sourceAudio() is read; what it holds must be the first
    // source's preview, sample for sample.
    ASSERT_TRUE (reader.claimSourceAudio (*exchange));
    ASSERT_GT (audio.previewSamples.size(), 0u);
    EXPECT_EQ (reader.sourceAudio (*exchange)->count, static_cast<int> (audio.previewSamples.size()));
    EXPECT_EQ (reader.sourceAudio (*exchange)->samples[100], audio.previewSamples[100]);

    // Removing both publishes an empty slot and ends the audition.
    exchange->sourcePlaying = true;
    settle ([] (SessionController& c) { c.removeSource (0); });
    // Removing index 0 shifts the second source into index 0, so two removals at 0 empty the list.
    settle ([] (SessionController& c) { c.removeSource (0); });
    EXPECT_FALSE (exchange->sourcePlaying.load());
    reader.claimSourceAudio (*exchange);
    EXPECT_EQ (reader.sourceAudio (*exchange)->count, 0);
}

// Preview samples are not stored: a restore decodes every available audio
// source again (side by side, under the thread sanitizer too), to the samples
// its import kept; a file changed since the save is unavailable and gets none.
TEST_F (ControllerEngineTest, ARestoreDecodesThePreviewOfEveryAvailableAudioSourceAgain)
{
    // Three WAV files with different tones, lengths and rates are imported; only `edited.wav` is
    // changed after the save.
    const auto clicks = folder.write ("clicks.wav", wavBytes (clickTrack (120.0, 6.0, 44100.0)));
    const auto tone = folder.write ("tone.wav", wavBytes (sine (220.0, 4.0, 22050.0)));
    const auto edited = folder.write ("edited.wav", wavBytes (sine (330.0, 3.0, 48000.0)));
    const auto saved = settle (
        [&] (SessionController& c) {
            c.importFiles ({ clicks.getFullPathName(), tone.getFullPathName(), edited.getFullPathName() }, 120.0,
                           false);
        });
    ASSERT_EQ (saved.state->sources.size(), 3u) << saved.detail;
    // The same name gets new content (440 Hz instead of 330 Hz), so its saved hash no longer
    // matches.
    folder.write ("edited.wav", wavBytes (sine (440.0, 3.0, 48000.0)));

    PlaybackExchange reopenedExchange;
    // A separate exchange and controller start from a fresh session, so any preview samples must
    // come from decoding during the restore.
    SessionController reopened (reopenedExchange, SessionEngine::standard());
    const auto before = reopened.currentRevision();
    reopened.restore (controller().serializedState(), {});
    auto taken = reopened.snapshot();
    for (const auto until = std::chrono::steady_clock::now() + deadline;
         (taken.busy || taken.revision < before + 2) && std::chrono::steady_clock::now() < until;)
    {
        std::this_thread::yield();
        taken = reopened.snapshot();
    }
    ASSERT_EQ (taken.status, "SOURCE MISSING / CHANGED - saved MIDI kept. Relink in Sources.") << taken.detail;
    ASSERT_EQ (taken.state->sources.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const auto& source = taken.state->sources[i];
        EXPECT_TRUE (source.available) << source.name;
        EXPECT_EQ (source.previewSamples, saved.state->sources[i].previewSamples) << source.name;
    }
    EXPECT_FALSE (taken.state->sources[2].available);
    // The changed file stays in the session but gets no decoded samples.
    EXPECT_TRUE (taken.state->sources[2].previewSamples.empty());
}

} // namespace
} // namespace quorelle::test
