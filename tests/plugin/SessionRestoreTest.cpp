/*
 * Tests that restoring a serialized session into a second controller brings back its undo history,
 * marks changed, missing or unreadable sources unavailable while keeping the saved result, and
 * rejects a damaged envelope without touching the target's session. Each test builds a session on
 * the fixture's controller with importAndGenerate, then either serializes it or writes an envelope
 * from an edited copy of its state. It restores that into fresh() and waits through restoreInto or
 * outcomeAfter, which poll snapshots until the controller is idle and its revision has moved two
 * past the one read before the command. The last test calls the availability check and marking
 * functions directly on files of different kinds.
 */
#include "RestoreFixture.h"

#include "engine/output/MidiWriter.h"
#include "session/SourceAvailability.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace quorelle;
using namespace quorelle::test;

namespace
{
// Status the target publishes after a restore in which every source was found unchanged.
const juce::String restoredText = "Session and bounded history restored.";
// Status published when a restore finds a source changed, missing or unreadable; the saved
// composition is still loaded.
const juce::String missingText = "SOURCE MISSING / CHANGED - saved MIDI kept. Relink in Sources.";

// Returns a copy of the snapshot's state, so a test can edit sources and paths and write a new
// envelope without changing the snapshot.
SessionState stateOf (const SessionSnapshot& snapshot)
{
    return *snapshot.state;
}

// Far beyond what any command here takes on a busy machine: only a hang
// reaches it.
constexpr auto outcomeLimit = std::chrono::minutes (2);

// The snapshot once `target` is idle with the command posted after `before`
// and its outcome published; a failure naming the command when it never is.
SessionSnapshot outcomeAfter (SessionController& target, std::uint64_t before, const char* command)
{
    const auto until = std::chrono::steady_clock::now() + outcomeLimit;
    for (;;)
    {
        auto taken = target.snapshot();
        // With `before` at 5, this returns only once the revision reaches 7 and `busy` is false,
        // so a snapshot taken between posting and publishing is never used.
        if (! taken.busy && taken.revision >= before + 2)
            return taken;
        if (std::chrono::steady_clock::now() > until)
        {
            // The last snapshot is still returned, so the caller's expectations run on it and
            // report what state the controller was left in.
            ADD_FAILURE() << command << " never finished: " << taken.status;
            return taken;
        }
        // Yields instead of sleeping, so a quick command is seen as soon as it is published.
        std::this_thread::yield();
    }
}
} // namespace

TEST_F (RestoreTest, HistoryOfTwoUndoAndOneRedoStepsComesBack)
{
    const auto file = fixtureFile();
    importAndGenerate (file);
    const auto afterImport = stateOf (controller().snapshot());
    Intent three;
    three.voices = 3;
    const auto second = settle ([&] (SessionController& c) { c.generate (three, Operation::NewIdea, -1); });
    ASSERT_TRUE (second.state->hasResult) << second.detail;
    // Undoing the second generate leaves one step to undo (back to the import) and one to redo,
    // and the envelope must carry both.
    const auto undone = settle ([] (SessionController& c) { c.undo (false); });
    ASSERT_TRUE (undone.canUndo && undone.canRedo);

    const auto restored = restoreInto (fresh(), controller().serializedState());
    EXPECT_EQ (restored.status, restoredText) << restored.detail;
    EXPECT_TRUE (restored.canUndo);
    EXPECT_TRUE (restored.canRedo);
    // The restored composition is the first generate's result, the one current after the undo, not
    // the redone three-voice idea.
    EXPECT_EQ (restored.state->composition.id, undone.state->composition.id);

    const auto before = fresh().currentRevision();
    fresh().undo (false);
    const auto stepBack = outcomeAfter (fresh(), before, "the undo");
    // The undo in the restored controller reaches the state straight after the import, with no
    // result and the same sources.
    EXPECT_FALSE (stepBack.state->hasResult);
    EXPECT_EQ (stepBack.state->sources.size(), afterImport.sources.size());
}

TEST_F (RestoreTest, ChangedSourceKeepsTheResultAndRefusesGeneration)
{
    const auto file = fixtureFile();
    importAndGenerate (file);
    const auto envelope = controller().serializedState();
    auto changed = smallMidiFixture();
    // Flipping the lowest bit of the last byte changes the file's content, so its hash no longer
    // matches the one saved in the envelope.
    changed.back() ^= 0x01;
    folder.write ("fixture.mid", changed);

    const auto restored = restoreInto (fresh(), envelope);
    EXPECT_EQ (restored.status, missingText) << restored.detail;
    ASSERT_EQ (restored.state->sources.size(), 1u);
    EXPECT_FALSE (restored.state->sources[0].available);
    EXPECT_FALSE (restored.state->sourcesAvailable);
    EXPECT_TRUE (restored.state->hasResult);

    // The result stays exportable.
    const auto midi = folder.path().getChildFile ("export.mid");
    // The restored state alone is enough to write a MIDI file; the source is not read for export.
    writeMidiFile (*restored.state, midi, -1);
    EXPECT_GT (midi.getSize(), 100);

    // Generation is refused until the source is relinked.
    const auto generateBefore = fresh().currentRevision();
    Intent intent;
    fresh().generate (intent, Operation::Generate, -1);
    const auto refused = outcomeAfter (fresh(), generateBefore, "the generation");
    EXPECT_EQ (refused.status, "Action failed. Previous source and result kept.");
    // The refused generation leaves the restored composition in place.
    EXPECT_EQ (refused.state->composition.id, restored.state->composition.id);
}

TEST_F (RestoreTest, DamagedPayloadKeepsThePreviousEnvelope)
{
    importAndGenerate (fixtureFile());
    auto text = controller().serializedState().toString();
    // The key `"payload":"` is 11 characters, so the offset lands 9 characters into the payload
    // value, inside the encoded data rather than on a quote.
    const auto at = text.indexOf ("\"payload\":\"") + 20;
    const auto original = text[at];
    text = text.replaceSection (at, 1, juce::String::charToString (original == 'A' ? 'B' : 'A'));
    const juce::MemoryBlock damaged (text.toRawUTF8(), text.getNumBytesAsUTF8());

    // The target already holds a session of its own.
    const auto own = restoreInto (fresh(), controller().serializedState());
    ASSERT_EQ (own.status, restoredText) << own.detail;
    const auto targetEnvelope = fresh().serializedState();
    bool applied = false;
    // The done callback must run only when a restore is applied, so it stays unset here.
    const auto failed = restoreInto (fresh(), damaged, [&] { applied = true; });
    EXPECT_EQ (failed.status, "Action failed. Previous source and result kept.");
    EXPECT_EQ (failed.detail, "Session encoding or checksum invalid.");
    EXPECT_FALSE (applied);
    // The target's serialized state is compared byte for byte, so any change left by the failed
    // restore shows up.
    EXPECT_EQ (fresh().serializedState(), targetEnvelope);
}

TEST_F (RestoreTest, HostilePathsAreUnavailableAtOnce)
{
    importAndGenerate (fixtureFile());
    auto state = stateOf (controller().snapshot());
    ASSERT_EQ (state.sources.size(), 1u);

    const auto fifo = folder.path().getChildFile ("pipe.mid");
    // Opening a FIFO for reading blocks until a writer appears, so the check must reject it
    // without waiting for one.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto loop = folder.path().getChildFile ("loop.mid");
    // A link that points to itself never resolves to a file.
    ASSERT_EQ (::symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);
    const auto directory = folder.path().getChildFile ("folder.mid");
    ASSERT_TRUE (directory.createDirectory());

    // Each path must be found unavailable within five seconds and stored unchanged, including
    // Windows drive and UNC paths that cannot exist here.
    for (const juce::String& path :
         { fifo.getFullPathName(), loop.getFullPathName(), directory.getFullPathName(), juce::String ("/dev/zero"),
           juce::String ("C:\\Music\\fixture.mid"), juce::String ("\\\\server\\share\\fixture.mid") })
    {
        SCOPED_TRACE (path);
        auto hostile = state;
        hostile.sources[0].path = path;
        const auto envelope = writeSessionEnvelope (hostile, {}, {});
        const auto started = std::chrono::steady_clock::now();
        const auto restored = restoreInto (fresh(), envelope);
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5));
        EXPECT_EQ (restored.status, missingText) << restored.detail;
        ASSERT_EQ (restored.state->sources.size(), 1u);
        EXPECT_EQ (restored.state->sources[0].path, path);
        EXPECT_FALSE (restored.state->sources[0].available);
        EXPECT_TRUE (restored.state->hasResult);
    }
}

TEST_F (RestoreTest, WindowsPathLoadsAsMissingAndRelinks)
{
    const auto file = fixtureFile();
    importAndGenerate (file);
    auto state = stateOf (controller().snapshot());
    // A path written on Windows loads as missing here, yet the saved result stays and can be
    // relinked.
    state.sources[0].path = "C:\\Users\\me\\Music\\fixture.mid";
    const auto restored = restoreInto (fresh(), writeSessionEnvelope (state, {}, {}));
    ASSERT_EQ (restored.status, missingText) << restored.detail;

    const auto before = fresh().currentRevision();
    fresh().relinkSource (0, file);
    const auto relinked = outcomeAfter (fresh(), before, "the relink");
    ASSERT_EQ (relinked.state->sources.size(), 1u) << relinked.detail;
    EXPECT_TRUE (relinked.state->sources[0].available) << relinked.status << " " << relinked.detail;
    // Relinking stores the new file's full path in place of the saved one.
    EXPECT_EQ (relinked.state->sources[0].path, file.getFullPathName());
    EXPECT_TRUE (relinked.state->sourcesAvailable);
}

TEST_F (RestoreTest, StopReturnsAtOnceDuringARestoreOverHostileFiles)
{
    importAndGenerate (fixtureFile());
    auto state = stateOf (controller().snapshot());
    const auto fifo = folder.path().getChildFile ("pipe.mid");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Sixteen copies of the source, alternating between the FIFO and /dev/zero, give the restore
    // many files whose checks could stall.
    state.sources = std::vector<Source> (16, state.sources[0]);
    for (std::size_t i = 0; i < state.sources.size(); ++i)
        state.sources[i].path = i % 2 == 0 ? fifo.getFullPathName() : juce::String ("/dev/zero");
    // The analysis is recomputed from the sixteen sources so the written state stays in step with
    // them.
    state.analysis = analyse (state.sources, state.tempoOverride, state.tonicOverride);
    state.hasResult = false;
    const auto envelope = writeSessionEnvelope (state, {}, {});

    // The restore is not awaited; stop is called while it is still checking the files.
    fresh().restore (envelope, {});
    const auto started = std::chrono::steady_clock::now();
    fresh().stop();
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
}

TEST_F (RestoreTest, UndoCannotBringBackAMissingFile)
{
    const auto file = fixtureFile();
    importAndGenerate (file);
    const auto envelope = controller().serializedState();
    ASSERT_TRUE (file.deleteFile());

    const auto restored = restoreInto (fresh(), envelope);
    EXPECT_EQ (restored.status, missingText);
    ASSERT_TRUE (restored.canUndo);
    const auto before = fresh().currentRevision();
    fresh().undo (false);
    const auto stepped = outcomeAfter (fresh(), before, "the undo");
    ASSERT_EQ (stepped.state->sources.size(), 1u);
    // Undo restores the earlier state, but availability is checked against the disk for that state
    // too, so the deleted file stays unavailable.
    EXPECT_FALSE (stepped.state->sources[0].available);
    EXPECT_FALSE (stepped.state->sourcesAvailable);
}

TEST (SourceAvailability, RegularFilesOnlyAndEveryStateAlike)
{
    ScratchFolder folder;
    const auto bytes = smallMidiFixture();
    const auto file = folder.write ("a.mid", bytes);
    const auto hash = contentHash (bytes.data(), bytes.size());
    EXPECT_TRUE (isSourceFileUnchanged (file.getFullPathName(), hash, {}));
    EXPECT_FALSE (isSourceFileUnchanged (file.getFullPathName(), juce::String::repeatedString ("0", 64), {}));
    // A relative path is unavailable whatever its hash.
    EXPECT_FALSE (isSourceFileUnchanged ("relative/a.mid", hash, {}));

    // A symbolic link to a regular file is followed.
    const auto link = folder.path().getChildFile ("link.mid");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (isSourceFileUnchanged (link.getFullPathName(), hash, {}));

    // Over 256 MiB (sparse, so cheap to make) is unavailable without being read.
    const auto big = folder.path().getChildFile ("big.wav");
    ASSERT_TRUE (big.create());
    // truncate makes the file one byte over maxSourceBytes without writing data, so it is rejected
    // on size alone.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), maxSourceBytes + 1), 0);
    EXPECT_FALSE (isSourceFileUnchanged (big.getFullPathName(), hash, {}));

    // Cancellation reaches a running check.
    EXPECT_THROW (isSourceFileUnchanged (file.getFullPathName(), hash, [] { return true; }), std::runtime_error);

    SessionState current, earlier;
    Source present;
    present.path = file.getFullPathName();
    present.hash = hash;
    Source missing = present;
    missing.path = folder.path().getChildFile ("gone.mid").getFullPathName();
    current.sources = { present, missing };
    earlier.sources = { missing, present, present };
    // Every state passed is marked the same way: each source by its own file, and sourcesAvailable
    // false when any source is missing. Current gives true and false, earlier gives false, true
    // and true, and both are unavailable overall.
    markSourceAvailability ({ &current, &earlier }, {});
    EXPECT_TRUE (current.sources[0].available);
    EXPECT_FALSE (current.sources[1].available);
    EXPECT_FALSE (current.sourcesAvailable);
    EXPECT_FALSE (earlier.sources[0].available);
    EXPECT_TRUE (earlier.sources[1].available);
    EXPECT_TRUE (earlier.sources[2].available);
    EXPECT_FALSE (earlier.sourcesAvailable);
}
