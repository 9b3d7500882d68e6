// The controller's file work: the two MIDI exports, the report, the drag files
// every commit with a result keeps, and the adoption of a capture take. The
// drag cache and the captures go to scratch folders through the XDG variables.

#include "ControllerFixture.h"
#include "session/CaptureFiles.h"
#include "session/DragCache.h"
#include "session/ReproducibilityReport.h"
#include "support/MidoReader.h"
#include "support/ScopedEnvironment.h"
#include "support/SourceFixtures.h"

#include <juce_events/juce_events.h>

#include <sys/stat.h>

#include <atomic>

namespace quorelle
{
namespace
{
using namespace std::chrono_literals;

// The failure status exportMidi reports; the other file commands in this file use failedStatusText
// instead.
const char* const exportFailedStatus = "Export failed.";

// The fixture points XDG_RUNTIME_DIR and XDG_DATA_HOME at two scratch folders for the life of each
// test. `cache` and `captures` are the paths under them where the tests look for the drag files
// and the stored takes.
class ControllerExports : public test::ControllerTest
{
protected:
    void TearDown() override
    {
        // `made` belongs to the base class, so it would be destroyed after this class's
        // environment members. Resetting it here ends the controller while the variables are still
        // set.
        made.reset(); // the worker reads the environment below
    }

    // A real 16-bar loop file the real engine can import and compose on.
    juce::File loopFile()
    {
        // The loop gives the real engine enough material to import and compose on; the tempo event
        // sets 120 BPM.
        const auto loop = test::sixteenBarLoop();
        return folder.write ("loop.mid", test::midiFileBytes (loop.notes, { makeTempoEvent (0, 500000),
                                                                            makeMeterEvent (0, 4, 2) }));
    }

    // On the fixture's StandInEngine this gives a result whose id is the padded hex seed, not a
    // hash of its content.
    SessionSnapshot importAndGenerate (int voices)
    {
        importCount (1);
        return generateOnce (voices);
    }

    test::ScratchFolder runtime;
    test::ScratchFolder data;
    // Each ScopedEnvironment is declared after its folder. It is built once the folder exists and
    // undone before the folder goes.
    test::ScopedEnvironment runtimeVariable { "XDG_RUNTIME_DIR", runtime.path().getFullPathName().toStdString() };
    test::ScopedEnvironment dataVariable { "XDG_DATA_HOME", data.path().getFullPathName().toStdString() };
    // The folder name under the runtime directory where a result's drag files are expected.
    juce::File cache = runtime.path().getChildFile ("MIRAVOLTEKS_Quorelle_MIDI");
    // The folder under the data directory where recorded takes are expected to be stored.
    juce::File captures = data.path().getChildFile ("MIRAVOLTEKS/Quorelle/Captures");
};

// Runs the message loop on this thread until the completion arrived.
struct Completion
{
    std::atomic<bool> arrived { false };
    juce::File file;
    juce::String error;
    bool onMessageThread = false;

    // The lambda captures `this`, so the Completion must outlive the export it is handed to.
    std::function<void (const juce::File&, const juce::String&)> callback()
    {
        return [this] (const juce::File& f, const juce::String& e)
        {
            file = f;
            error = e;
            // This records whether the callback ran on the message thread, which the export test
            // requires.
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            arrived = true;
        };
    }

    // The message loop is pumped in 5 ms slices for up to 20 seconds, since the callback only runs
    // once its message is dispatched on this thread.
    bool await()
    {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (! arrived && std::chrono::steady_clock::now() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return arrived;
    }
};

class MessageThread
{
public:
    // Creating the MessageManager here makes the constructing test thread JUCE's message thread,
    // so Completion::await() can dispatch the export's callback on it.
    MessageThread() { juce::MessageManager::getInstance(); }
    ~MessageThread() { juce::MessageManager::deleteInstance(); }
};

TEST_F (ControllerExports, ExportMidiSetsItsStatusThenCallsBackOnTheMessageThread)
{
    const MessageThread messageThread;
    importAndGenerate (2);
    const auto destination = folder.path().getChildFile ("All roles.mid");

    Completion done;
    const auto before = controller().snapshot();
    const auto envelope = controller().serializedState();
    controller().exportMidi (destination, allRoles, done.callback());
    ASSERT_TRUE (done.await());
    const auto after = controller().snapshot();
    EXPECT_EQ (after.status, "MIDI exported: All roles.mid");
    EXPECT_EQ (after.detail, "");
    EXPECT_FALSE (after.busy);
    EXPECT_EQ (done.file, destination);
    EXPECT_EQ (done.error, "");
    EXPECT_TRUE (done.onMessageThread);
    // Comparing the state pointers, plus the envelope below, shows that an export commits no
    // change to the session.
    EXPECT_EQ (after.state, before.state) << "an export changes nothing of the session";
    EXPECT_EQ (controller().serializedState(), envelope);
    const auto read = test::readWithMido (destination);
    EXPECT_EQ (static_cast<int> (read["type"]), 1);
    // A type-1 file with three tracks: one more track than the two roles of this result.
    EXPECT_EQ (read["tracks"].size(), 3);

    // Role 2 of a two-voice result.
    Completion refused;
    const auto third = folder.path().getChildFile ("V3.mid");
    // In a two-voice result only roles 0 and 1 exist, so role 2 fails and no file is written.
    controller().exportMidi (third, 2, refused.callback());
    ASSERT_TRUE (refused.await());
    const auto failed = controller().snapshot();
    EXPECT_EQ (failed.status, exportFailedStatus);
    EXPECT_EQ (failed.detail, "Invalid export role.");
    EXPECT_EQ (refused.error, "Invalid export role.");
    EXPECT_FALSE (third.exists());

    // Without a completion the status still arrives.
    const auto revision = controller().currentRevision();
    controller().exportMidi (destination, 0, {});
    // With no completion, the status still comes as one new revision; it carries the destination's
    // file name.
    EXPECT_EQ (settledAfter (revision + 1).status, "MIDI exported: All roles.mid");
}

TEST_F (ControllerExports, ExportPartsNeverOverwritesAndReadsBackAsComposed)
{
    importAndGenerate (2);
    const auto parts = folder.path().getChildFile ("parts");
    ASSERT_TRUE (parts.createDirectory());
    // The second run finds the files of the first and writes `(2)` variants beside them instead of
    // overwriting.
    for (int run = 0; run < 2; ++run)
    {
        const auto done = settle ([&] (SessionController& c) { c.exportParts (parts); });
        EXPECT_EQ (done.status, "Separate MIDI roles exported.");
        EXPECT_EQ (done.detail, "");
    }
    juce::StringArray names;
    for (const auto& file : parts.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());
    // sort(false) is a case-sensitive ascending sort. "(" comes before ".", so `Quorelle_1(2).mid`
    // precedes `Quorelle_1.mid`.
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "Quorelle_1(2).mid", "Quorelle_1.mid", "Quorelle_2(2).mid", "Quorelle_2.mid" }));

    const auto state = controller().snapshot().state;
    for (int role = 0; role < 2; ++role)
    {
        // The second run's files are read back, so they must hold a full export too.
        const auto read = test::readWithMido (parts.getChildFile ("Quorelle_" + juce::String (role + 1) + "(2).mid"));
        EXPECT_EQ (static_cast<int> (read["type"]), 1);
        EXPECT_EQ (static_cast<int> (read["ticksPerBeat"]), 960);
        // Each part file has 960 ticks per beat and a second track with as many notes as its role.
        ASSERT_EQ (read["tracks"].size(), 2) << "the conductor and the one role";
        EXPECT_EQ (read["tracks"][1]["notes"].size(),
                   static_cast<int> (state->composition.roles[static_cast<std::size_t> (role)].notes.size()));
    }

    // A missing destination folder is refused instead of being created.
    const auto missing = settle ([&] (SessionController& c) { c.exportParts (folder.path().getChildFile ("absent")); });
    EXPECT_EQ (missing.status, failedStatusText);
    EXPECT_EQ (missing.detail, "Choose a writable export folder.");
}

TEST_F (ControllerExports, ExportPartsNeedsAResult)
{
    importCount (1);
    // One import but no result, so the parts export is refused.
    const auto failed = settle ([&] (SessionController& c) { c.exportParts (folder.path()); });
    EXPECT_EQ (failed.status, failedStatusText);
    EXPECT_EQ (failed.detail, "Generate before exporting parts.");
}

TEST_F (ControllerExports, ExportReportWritesTheCommittedSessionOrKeepsTheOldFile)
{
    importAndGenerate (3);
    const auto destination = folder.path().getChildFile ("Quorelle_session.json");
    const auto done = settle ([&] (SessionController& c) { c.exportReport (destination); });
    EXPECT_EQ (done.status, "Reproducibility metadata exported. Contains local source paths; no raw audio.");
    EXPECT_EQ (done.detail, "");
    juce::MemoryBlock written;
    ASSERT_TRUE (destination.loadFileAsData (written));
    // The file holds exactly the report text of the committed state, as a string comparison.
    EXPECT_EQ (written.toString().toStdString(), reproducibilityReportText (*done.state));

    const auto unwritable = folder.path().getChildFile ("absent/Quorelle_session.json");
    // The parent folder does not exist, so the write fails. The committed state pointer stays the
    // one from before.
    const auto failed = settle ([&] (SessionController& c) { c.exportReport (unwritable); });
    EXPECT_EQ (failed.status, failedStatusText);
    EXPECT_EQ (failed.detail, reportWriteFailedMessage);
    EXPECT_EQ (failed.state, done.state);
}

TEST_F (ControllerExports, CommitsKeepDragFilesOfTheResultAndDoNotRewriteThem)
{
    // The real engine is needed because drag files are only written for a result whose id can be
    // checked against its content.
    useRealEngine();
    const auto file = loopFile();
    settle ([&] (SessionController& c) { c.importFiles ({ file.getFullPathName() }, 0.0, false); });
    const auto generated = generateOnce (3);
    ASSERT_TRUE (generated.state->hasResult) << generated.detail;

    const auto id = generated.state->composition.id;
    // Slot 0 holds the all-roles file, and slots 1 to 3 hold roles 0 to 2. All four are named from
    // the composition id under the runtime cache folder.
    ASSERT_EQ (generated.dragFiles[0], cache.getChildFile (dragCacheFileName (id, allRoles)));
    for (int role = 0; role < 3; ++role)
        EXPECT_EQ (generated.dragFiles[static_cast<std::size_t> (role + 1)], cache.getChildFile (dragCacheFileName (id, role)));
    struct stat before {};
    ASSERT_EQ (::stat (generated.dragFiles[1].getFullPathName().toRawUTF8(), &before), 0);

    const auto locked = settle ([] (SessionController& c) { c.toggleLock (0); });
    const auto muted = settle ([] (SessionController& c) { c.toggleMute (1, false); });
    EXPECT_EQ (locked.dragFiles, generated.dragFiles);
    EXPECT_EQ (muted.dragFiles, generated.dragFiles);
    struct stat after {};
    ASSERT_EQ (::stat (muted.dragFiles[1].getFullPathName().toRawUTF8(), &after), 0);
    // The same inode and nanosecond modification time after a lock and a mute show the file was
    // neither replaced nor rewritten.
    EXPECT_EQ (after.st_ino, before.st_ino) << "not written again";
    EXPECT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A folder that is no longer private fails the commit; the result stays.
    ASSERT_EQ (::chmod (cache.getFullPathName().toRawUTF8(), 0755), 0);
    const auto refused = settle ([] (SessionController& c) { c.toggleLock (0); });
    EXPECT_EQ (refused.status, failedStatusText);
    EXPECT_EQ (refused.detail, "Cannot prepare MIDI drag cache. Check the temporary directory.");
    // The failed commit keeps the previous state and the previous drag file list.
    EXPECT_EQ (refused.state, muted.state);
    EXPECT_EQ (refused.dragFiles, muted.dragFiles);
}

TEST_F (ControllerExports, AResultWithoutAVerifiableIdHasNoDragFiles)
{
    // The stand-in composer's ids are not computed from the content.
    const auto generated = importAndGenerate (3);
    EXPECT_TRUE (generated.state->hasResult);
    EXPECT_EQ (generated.dragFiles, DragFiles {});
    // No drag file and no subfolder is created in the cache.
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

std::vector<juce::MidiMessage> oneNote()
{
    // Channel 1, pitch 60, velocity 100, with the note on at time 0.5 and the note off at 1.0.
    auto on = juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100));
    on.setTimeStamp (0.5);
    auto off = juce::MidiMessage::noteOff (1, 60);
    off.setTimeStamp (1.0);
    return { on, off };
}

TEST_F (ControllerExports, ARecordedTakeBecomesTheOnlySource)
{
    useRealEngine();
    settle ([&] (SessionController& c) { c.importFiles ({ loopFile().getFullPathName() }, 0.0, false); });
    const auto before = controller().snapshot();

    const auto done = settle ([] (SessionController& c)
                              { c.recorded (std::vector<float> (96000, 0.0f), oneNote(), 48000.0, 90.0, 0.0, true); });
    EXPECT_EQ (done.status, "Capture imported from routed input. Check analysis, then Generate.") << done.detail;
    ASSERT_EQ (done.state->sources.size(), 1u);
    const juce::File stored (done.state->sources[0].path);
    // The take is stored as a MIDI file in the captures folder and replaces the loop as the
    // session's only source.
    EXPECT_EQ (stored.getParentDirectory(), captures);
    EXPECT_TRUE (stored.getFileName().matchesWildcard ("Quorelle_capture_*.mid", false));
    EXPECT_EQ (done.state->tempoOverride, 90.0) << "no host tempo: the capture tempo";
    EXPECT_TRUE (done.canUndo);

    const auto undone = settle ([] (SessionController& c) { c.undo (false); });
    // One undo goes back to the session with the loop; the capture took exactly one step.
    EXPECT_EQ (undone.state->sources.size(), before.state->sources.size()) << "one undo step back to the loop";
}

TEST_F (ControllerExports, ARefusedTakeKeepsThePreviousSession)
{
    importCount (1);
    const auto before = controller().snapshot();
    struct Case
    {
        std::function<void (SessionController&)> record;
        const char* message;
    };
    const Case cases[] = {
        { [] (SessionController& c) { c.recorded ({}, {}, 48000.0, 0.0, 0.0, false); }, "No audio was captured." },
        { [] (SessionController& c) { c.recorded ({ 0.0f }, {}, 48000.0, 120.0, 120.0, true); },
          "No routed MIDI was captured." },
        { [] (SessionController& c) { c.recorded ({ 0.0f }, oneNote(), 48000.0, 400.0, 0.0, true); },
          captureRefusedMessage },
        { [] (SessionController& c) { c.recorded ({ 0.0f }, {}, 0.0, 0.0, 0.0, false); }, captureRefusedMessage },
    };
    for (const auto& c : cases)
    {
        const auto failed = settle (c.record);
        EXPECT_EQ (failed.status, failedStatusText);
        EXPECT_EQ (failed.detail, c.message);
        // Each refusal keeps the session that had one imported source.
        EXPECT_EQ (failed.state, before.state);
    }
    // A refused take stores nothing, not even the captures folder.
    EXPECT_FALSE (captures.exists());

}

TEST_F (ControllerExports, AStoredTakeWhoseImportFailsStaysInTheFolder)
{
    useRealEngine();
    // A tenth of a second of silence with no tempo: the audio analysis refuses it.
    const auto failed = settle ([] (SessionController& c)
                                { c.recorded (std::vector<float> (4410, 0.0f), {}, 44100.0, 0.0, 0.0, false); });
    EXPECT_EQ (failed.status, failedStatusText);
    EXPECT_FALSE (failed.detail.isEmpty());
    // This test imported nothing before, so a failed take leaves the session without sources.
    EXPECT_TRUE (failed.state->sources.empty());
    // The WAV written before the import failed is kept in the captures folder: exactly one file.
    EXPECT_EQ (captures.findChildFiles (juce::File::findFiles, false, "Quorelle_capture_*.wav").size(), 1);
}

} // namespace
} // namespace quorelle
