// What the workspace posts, seen through a real controller: the offset field,
// the relink and add choosers (answered through the launcher the tests put in
// place of the system dialog), moves, recalling an idea and the metadata export.

#include "WorkspaceFixture.h"

#include "support/WorkspaceSessions.h"
#include "ui/workspace/ReportFile.h"

#include "session/SessionController.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// Runs the message loop until the controller has answered everything posted
// after `since`; answers its snapshot.
SessionSnapshot settled (QuorelleProcessor& processor, std::uint64_t since)
{
    // Polls up to 6000 times, running the message loop for 10 ms between checks, so a controller
    // gets about a minute; the check comes first, so a controller that has already settled is
    // answered at once.
    for (int i = 0; i < 6000; ++i)
    {
        auto snapshot = processor.controller.snapshot();
        // A later revision alone is not enough: the controller may have taken the command and
        // still be working, so busy must be clear as well.
        if (snapshot.revision > since && ! snapshot.busy)
            return snapshot;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    // On timeout the test is marked failed but still gets the latest snapshot, so the caller's
    // checks go on and report the state that was reached.
    ADD_FAILURE() << "the controller did not finish in time";
    return processor.controller.snapshot();
}

// One call the workspace made to its chooser launcher: the browser flags it asked for, and the
// callback a test calls in place of the user's answer, with an empty array for a cancelled dialog.
struct ChooserCall
{
    int flags = 0;
    std::function<void (juce::Array<juce::File>)> chosen;
};

// A workspace on a real controller holding three imported sources, whose file dialogs are recorded
// in chooserCalls instead of opened.
struct SessionWorkspace : WorkspaceFixture
{
    SessionWorkspace()
    {
        // The tests below rely on the import order Loop.mid, Pulse.wav, Bass.mid, which the rows
        // check in AddFilesAppendsAndMovesReorder confirms.
        importThreeSources (processor, files);
        // The workspace learns of the session only through update, so it needs the snapshot taken
        // after the import before any command.
        workspace.update (processor.controller.snapshot());
        workspace.launchChooser = [this] (juce::FileChooser&, int flags, std::function<void (juce::Array<juce::File>)> chosen)
        { chooserCalls.push_back ({ flags, std::move (chosen) }); };
    }

    std::uint64_t revision() const { return processor.controller.currentRevision(); }
    // Waits for the controller, then gives the new snapshot to the workspace, so its boxes and
    // offset field show the outcome the test checks.
    SessionSnapshot refreshed (std::uint64_t since)
    {
        auto snapshot = settled (processor, since);
        workspace.update (snapshot);
        return snapshot;
    }

    ScratchFolder files;
    std::vector<ChooserCall> chooserCalls;
};

TEST (WorkspaceCommands, ApplyOffsetPostsTheSelectedSourcesOffsetInTicks)
{
    SessionWorkspace fixture;
    auto& w = fixture.workspace;
    w.sourceBox.setSelectedItemIndex (2, juce::sendNotificationSync);

    struct Case
    {
        const char* typed;
        bool posts;
        std::int64_t thirdOffset; // after the command
        const char* detail;
    };
    // 2.5 beats post 2400 ticks, so a beat is 960 ticks here; 1024 beats is 1024 × 960 = 983040
    // ticks, which the field accepts and the command refuses, leaving the offset at 0 with a
    // detail; the last two values never reach the controller, so the revision stays put.
    const Case cases[] = {
        { "2.5", true, 2400, "" },
        { "", true, 0, "" }, // an empty field is offset 0
        { "1024", true, 0, "Source offset is outside the region limit." }, // 983040 ticks, refused by the command
        { "1024.01", false, 0, "" },                                       // refused before rounding
        { "99999999999", false, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto before = fixture.revision();
        // Without a change notification only applyOffset posts, so each case checks exactly one
        // command.
        w.offsetEditor.setText (c.typed, false);
        w.applyOffset();
        if (! c.posts)
        {
            EXPECT_EQ (fixture.revision(), before);
            continue;
        }
        const auto after = fixture.refreshed (before);
        EXPECT_EQ (after.detail, c.detail);
        const auto& sources = after.state->sources;
        ASSERT_EQ (sources.size(), 3u);
        EXPECT_EQ (sources[0].offset, 0);
        EXPECT_EQ (sources[1].offset, 0);
        EXPECT_EQ (sources[2].offset, c.thirdOffset);
        // The field is rewritten from the stored offset with three decimals, so a refused value
        // reads back as 0.000.
        EXPECT_EQ (w.offsetEditor.getText(), c.thirdOffset == 2400 ? "2.500" : "0.000");
    }

    // Nothing is posted without a selected source.
    w.sourceBox.setSelectedId (0, juce::dontSendNotification);
    const auto before = fixture.revision();
    w.offsetEditor.setText ("1", false);
    w.applyOffset();
    EXPECT_EQ (fixture.revision(), before);
}

TEST (WorkspaceCommands, RelinkWithNoSourceSelectedIsRefusedAndChangesNothing)
{
    SessionWorkspace fixture;
    auto& w = fixture.workspace;
    const auto sourcesBefore = fixture.processor.controller.snapshot().state->sources;
    w.sourceBox.setSelectedId (0, juce::dontSendNotification);

    // The relink dialog opens single files only; the target source is taken when it opens, here
    // none.
    w.choose (true);
    ASSERT_EQ (fixture.chooserCalls.size(), 1u);
    EXPECT_EQ (fixture.chooserCalls[0].flags,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // A selection made while the dialog is open does not redirect the relink.
    w.sourceBox.setSelectedItemIndex (0, juce::dontSendNotification);
    const auto before = fixture.revision();
    // Answering with an existing file still posts the relink for the source captured at opening,
    // and the controller refuses it with a failed status.
    fixture.chooserCalls[0].chosen ({ fixture.files.path().getChildFile ("Loop.mid") });
    const auto after = fixture.refreshed (before);
    EXPECT_EQ (after.detail, "Invalid relink source.");
    EXPECT_EQ (after.status, failedStatusText);
    ASSERT_EQ (after.state->sources.size(), sourcesBefore.size());
    // Every source keeps its path and hash, so the refused relink touched none of them.
    for (std::size_t i = 0; i < sourcesBefore.size(); ++i)
    {
        EXPECT_EQ (after.state->sources[i].path, sourcesBefore[i].path);
        EXPECT_EQ (after.state->sources[i].hash, sourcesBefore[i].hash);
    }

    // A cancelled chooser posts nothing.
    w.choose (true);
    const auto beforeCancel = fixture.revision();
    fixture.chooserCalls.back().chosen ({});
    EXPECT_EQ (fixture.revision(), beforeCancel);
}

TEST (WorkspaceCommands, AddFilesAppendsAndMovesReorder)
{
    SessionWorkspace fixture;
    auto& w = fixture.workspace;

    // Adding asks for several files at once, unlike the relink above.
    w.choose (false);
    ASSERT_EQ (fixture.chooserCalls.size(), 1u);
    EXPECT_EQ (fixture.chooserCalls[0].flags, juce::FileBrowserComponent::openMode
                                                  | juce::FileBrowserComponent::canSelectFiles
                                                  | juce::FileBrowserComponent::canSelectMultipleItems);
    // The file is written after the dialog opened; the callback is given whatever files exist at
    // answer time. A tempo event of 500000 microseconds per quarter note is 120 BPM.
    const auto extra = fixture.files.write (
        "Lead.mid", midiFileBytes (evenNotes (64, 480, 240, 69), { makeTempoEvent (0, 500000) }));
    auto before = fixture.revision();
    fixture.chooserCalls[0].chosen ({ extra });
    auto after = fixture.refreshed (before);
    ASSERT_EQ (after.detail, "");
    // Rows read one-based index, then name, so the added file is appended as row 4.
    EXPECT_EQ (rowsOf (w.sourceBox),
               juce::StringArray ({ "1  /  Loop.mid", "2  /  Pulse.wav", "3  /  Bass.mid", "4  /  Lead.mid" }));

    w.sourceBox.setSelectedItemIndex (3, juce::sendNotificationSync);
    before = fixture.revision();
    // Moving the fourth row up swaps it with the third, as the refreshed box shows.
    w.moveUpButton.onClick();
    after = fixture.refreshed (before);
    EXPECT_EQ (after.detail, "");
    EXPECT_EQ (w.sourceBox.getItemText (2), "3  /  Lead.mid");

    // The last source moved down is posted as it is and refused by the command.
    before = fixture.revision();
    w.moveDownButton.onClick();
    after = fixture.refreshed (before);
    EXPECT_EQ (after.detail, "Invalid source order.");
}

TEST (WorkspaceCommands, RecallWithNoIdeaSelectedPostsMinusOne)
{
    SessionWorkspace fixture;
    const auto before = fixture.revision();
    // With no idea selected the workspace posts index -1, which the controller answers as a
    // candidate that no longer exists.
    fixture.workspace.recallIdea();
    EXPECT_EQ (fixture.refreshed (before).detail, "Candidate no longer exists.");
}

TEST (WorkspaceCommands, MetadataGoesToAJsonFileAndNeverRenamesOntoAnotherFile)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // A name already ending in .json, in any letter case, is kept; any other name gets .json
    // appended, so take.txt becomes take.txt.json and never another existing file.
    for (const auto& c : { Case { "report", "report.json" }, Case { "report.json", "report.json" },
                           Case { "REPORT.JSON", "REPORT.JSON" }, Case { "take.txt", "take.txt.json" } })
    {
        SCOPED_TRACE (c.chosen);
        const juce::File folder ("/music");
        EXPECT_EQ (ui::reportFileFor (folder.getChildFile (c.chosen)), folder.getChildFile (c.written));
    }

    SessionWorkspace fixture;
    auto& w = fixture.workspace;
    w.exportMetadata();
    ASSERT_EQ (fixture.chooserCalls.size(), 1u);
    // This save dialog already warns before overwriting, which is why a chosen .json file gets no
    // second question below.
    EXPECT_EQ (fixture.chooserCalls[0].flags, juce::FileBrowserComponent::saveMode
                                                  | juce::FileBrowserComponent::canSelectFiles
                                                  | juce::FileBrowserComponent::warnAboutOverwriting);

    const auto chosen = fixture.files.path().getChildFile ("report");
    auto before = fixture.revision();
    fixture.chooserCalls[0].chosen ({ chosen });
    auto after = fixture.refreshed (before);
    EXPECT_EQ (after.status, "Reproducibility metadata exported. Contains local source paths; no raw audio.");
    // Only the name with .json added is written; the bare name chosen is never created.
    EXPECT_FALSE (chosen.exists());
    const auto written = fixture.files.path().getChildFile ("report.json");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_TRUE (juce::JSON::parse (written.loadFileAsString()).isObject());

    // A chosen ".json" file was already confirmed in the dialog: written over without a second question.
    written.replaceWithText ("old");
    w.exportMetadata();
    before = fixture.revision();
    fixture.chooserCalls.back().chosen ({ written });
    // The snapshot is not needed here; a timeout is still recorded as a failure by settled.
    settled (fixture.processor, before);
    EXPECT_NE (written.loadFileAsString(), "old");

    // A cancelled export posts nothing.
    w.exportMetadata();
    before = fixture.revision();
    fixture.chooserCalls.back().chosen ({});
    EXPECT_EQ (fixture.revision(), before);
}

} // namespace
} // namespace quorelle::test
