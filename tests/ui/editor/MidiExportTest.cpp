// MIDI out of the editor: the names the save dialog proposes and writes, the
// question before a changed name overwrites a file, and the drag of a cached
// role file out to the host.

#include "EditorFixture.h"

#include "support/EditorSessions.h"
#include "support/FakeDesktop.h"

#include "ui/editor/MidiExportFiles.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// Status text the tests expect whenever a role has no cached MIDI file to drag.
const char* const unavailableText = "MIDI drag file unavailable. Use Export to save the role.";

// Flags the single-file save dialog must be opened with. Because warnAboutOverwriting is among
// them, the dialog itself warns about the name as typed, and the editor only has to ask about a
// name it changed.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                          juce::FileBrowserComponent::warnAboutOverwriting;

// Both save dialogs are expected to start in the user's documents folder.
juce::File documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// Role index -1 names the whole result "All", and index n names role V(n+1): 0 gives V1 and 2
// gives V3.
TEST (MidiExportFiles, TheSavedNameEndsInMid)
{
    EXPECT_EQ (ui::defaultMidiExportName (-1), "Quorelle_All.mid");
    EXPECT_EQ (ui::defaultMidiExportName (0), "Quorelle_V1.mid");
    EXPECT_EQ (ui::defaultMidiExportName (2), "Quorelle_V3.mid");

    // Only the paths are compared, so the folder need not exist.
    const juce::File folder ("/music");
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // Only the last extension is replaced. "take.tar.gz" becomes "take.tar.mid", "take.midi"
    // becomes "take.mid", and a bare "take" gains ".mid". "take.MID" is kept as typed, so any case
    // of ".mid" counts as already right. The streamed chosen name identifies a failing case.
    for (const auto& c :
         { Case { "take.txt", "take.mid" }, Case { "take", "take.mid" }, Case { "take.mid", "take.mid" },
           Case { "take.MID", "take.MID" }, Case { "take.tar.gz", "take.tar.mid" }, Case { "take.midi", "take.mid" } })
        EXPECT_EQ (ui::midiExportTarget (folder.getChildFile (c.chosen)), folder.getChildFile (c.written)) << c.chosen;
}

// A question is needed only when the written target differs from the chosen file and the target
// already exists on disk.
TEST (MidiExportFiles, OnlyAChangedNameOverAnExistingFileIsAskedAbout)
{
    ScratchFolder folder;
    const auto take = folder.path().getChildFile ("take.mid");
    const auto txt = folder.path().getChildFile ("take.txt");
    // The target does not exist yet, so there is nothing to replace.
    EXPECT_FALSE (ui::needsReplaceQuestion (txt, take));
    folder.write ("take.mid", juce::String ("old"));
    EXPECT_TRUE (ui::needsReplaceQuestion (txt, take));
    // The dialog itself warned about the name as typed.
    EXPECT_FALSE (ui::needsReplaceQuestion (take, take));
}

// The array is indexed by role plus one: slot 0 holds the whole result and slot r+1 holds role r.
// A slot counts only if it is an existing regular file. A missing file, an empty File, or an index
// outside the four slots (roles -2 and 3) all give an empty File.
TEST (MidiExportFiles, ADragUsesAnExistingCachedFileOfARoleInRange)
{
    ScratchFolder folder;
    const std::array<juce::File, 4> files { folder.write ("all.mid", juce::String ("x")),
                                            folder.write ("v1.mid", juce::String ("x")),
                                            folder.path().getChildFile ("removed.mid"), juce::File() };
    // This directory is used only by the folderInstead case below.
    folder.path().getChildFile ("v3").createDirectory();
    EXPECT_EQ (ui::dragFileFor (files, -1), files[0]);
    EXPECT_EQ (ui::dragFileFor (files, 0), files[1]);
    EXPECT_EQ (ui::dragFileFor (files, 1), juce::File()) << "removed since the commit";
    EXPECT_EQ (ui::dragFileFor (files, 2), juce::File()) << "a role the result does not have";
    EXPECT_EQ (ui::dragFileFor (files, 3), juce::File());
    EXPECT_EQ (ui::dragFileFor (files, -2), juce::File());

    // A directory in the whole-result slot is not handed out, even though it exists.
    const std::array<juce::File, 4> folderInstead { folder.path().getChildFile ("v3"), {}, {}, {} };
    EXPECT_EQ (ui::dragFileFor (folderInstead, -1), juce::File());
}

// A processor whose session has a composed result of two roles, its editor
// showing it, and the desktop faked.
struct ExportFixture : EditorFixture
{
    // desktop is built from the base fixture's editor, which exists by then. Passing false leaves
    // the session without a composed result, so no drag files exist.
    ExportFixture (bool composed = true) : desktop (*editor)
    {
        if (composed)
        {
            importLoopAndPulse (processor, folder);
            // Two roles are composed, so V1 and V2 have files and V3 has none.
            composeRoles (processor, 2);
        }
        // Refreshing makes the editor show the new session before any control is looked up.
        editor->refresh();
    }

    // Throws rather than returning null, so a renamed or missing control fails the test with its
    // name.
    juce::Button& button (const juce::String& name)
    {
        auto* control = dynamic_cast<juce::Button*> (editor->findControl (name));
        if (control == nullptr)
            throw std::runtime_error ("no button " + name.toStdString());
        return *control;
    }

    // A drag can start from either a DragButton or a role's MidiLane. Calling onDragStart directly
    // stands in for the mouse gesture.
    void startDrag (const juce::String& name)
    {
        if (auto* drag = dynamic_cast<ui::DragButton*> (editor->findControl (name)))
            drag->onDragStart();
        else if (auto* lane = dynamic_cast<ui::MidiLane*> (editor->findControl (name)))
            lane->onDragStart();
        else
            throw std::runtime_error ("no drag control " + name.toStdString());
    }

    juce::Label& status() { return *dynamic_cast<juce::Label*> (editor->findControl ("statusLabel")); }

    // The controller's revision is the probe the tests use to tell whether anything was posted;
    // they compare it before and after an action.
    std::uint64_t revision() { return processor.controller.currentRevision(); }

    // Records drags, file dialogs and questions so tests can inspect each request and answer it
    // themselves.
    FakeDesktop desktop;
    ScratchFolder folder;
};

TEST (EditorDrag, WithoutACachedFileTheStatusSaysSoAndNothingIsDragged)
{
    ExportFixture fixture (false);
    auto& status = fixture.status();
    // The colour is captured before the drag so the test can check that the missing-file message
    // is not shown in another colour.
    const auto colour = status.findColour (juce::Label::textColourId);
    fixture.startDrag ("dragAllButton");
    EXPECT_EQ (status.getText(), unavailableText);
    EXPECT_EQ (status.findColour (juce::Label::textColourId), colour);
    fixture.startDrag ("roleCards[0].lane");
    EXPECT_EQ (status.getText(), unavailableText);
    EXPECT_TRUE (fixture.desktop.drags.empty());
}

TEST (EditorDrag, HandsTheCachedFileOfTheRoleToTheHostDrag)
{
    ExportFixture fixture;
    // dragFiles follows dragFileFor's layout: [0] is the whole result, and [1] and [2] are V1 and
    // V2.
    const auto files = fixture.processor.controller.snapshot().dragFiles;
    ASSERT_TRUE (files[0].existsAsFile());
    ASSERT_TRUE (files[2].existsAsFile());
    auto& drags = fixture.desktop.drags;
    const auto before = fixture.revision();

    // Role card 1 is V2, so this drag must carry files[2]; the lane of card 0 carries files[1].
    fixture.startDrag ("roleCards[1].dragButton");
    fixture.startDrag ("roleCards[0].lane");
    fixture.startDrag ("dragAllButton");
    // Drags are recorded in the order they were started.
    ASSERT_EQ (drags.size(), 3u);
    EXPECT_EQ (drags[0].files, juce::StringArray (files[2].getFullPathName()));
    EXPECT_EQ (drags[1].files, juce::StringArray (files[1].getFullPathName()));
    EXPECT_EQ (drags[2].files, juce::StringArray (files[0].getFullPathName()));
    EXPECT_EQ (drags[0].source, fixture.editor.get());
    EXPECT_EQ (fixture.revision(), before) << "a drag writes nothing of its own";

    // V3 of a two-role result has no file.
    fixture.startDrag ("roleCards[2].dragButton");
    // No drag is recorded for the missing role; only the status changes.
    EXPECT_EQ (drags.size(), 3u);
    EXPECT_EQ (fixture.status().getText(), unavailableText);
}

TEST (EditorDrag, ADragThatCannotStartSaysSoInTheErrorColour)
{
    ExportFixture fixture;
    // With this false, the fake desktop reports that the host drag failed, but the attempt is
    // still recorded.
    fixture.desktop.dragStarts = false;
    fixture.startDrag ("roleCards[0].dragButton");
    ASSERT_EQ (fixture.desktop.drags.size(), 1u);
    EXPECT_EQ (fixture.status().getText(), "Host drag could not start. Use Export MIDI instead.");
    EXPECT_EQ (fixture.status().findColour (juce::Label::textColourId), juce::Colour (ui::palette::error));
}

TEST (EditorExport, TheSaveDialogProposesTheRolesNameInTheDocumentsFolder)
{
    // Export dialogs open even when nothing has been composed; the name comes only from the role
    // index.
    ExportFixture fixture (false);
    auto& dialogs = fixture.desktop.dialogs;
    fixture.button ("exportButton").onClick();
    fixture.button ("roleCards[1].exportRoleButton").onClick();
    ASSERT_EQ (dialogs.size(), 2u);
    EXPECT_EQ (dialogs[0].request.title, "Export Quorelle MIDI");
    EXPECT_EQ (dialogs[0].request.start, documents().getChildFile ("Quorelle_All.mid"));
    EXPECT_EQ (dialogs[0].request.filter, "*.mid");
    EXPECT_EQ (dialogs[0].request.flags, saveFlags);
    EXPECT_EQ (dialogs[1].request.start, documents().getChildFile ("Quorelle_V2.mid"));

    // Cancelled, or answered after the window closed: nothing is posted.
    const auto before = fixture.revision();
    // An empty answer is a cancelled dialog.
    dialogs[0].answer ({});
    EXPECT_EQ (fixture.revision(), before);
    // Destroying the editor while the second dialog is still open checks that its late answer is
    // dropped without writing a file.
    fixture.editor.reset();
    dialogs[1].answer ({ fixture.folder.path().getChildFile ("take.mid") });
    EXPECT_EQ (fixture.revision(), before);
    EXPECT_FALSE (fixture.folder.path().getChildFile ("take.mid").exists());
}

TEST (EditorExport, ANameWithAnotherExtensionIsWrittenAsMid)
{
    ExportFixture fixture;
    fixture.button ("roleCards[0].exportRoleButton").onClick();
    ASSERT_EQ (fixture.desktop.dialogs.size(), 1u);
    const auto before = fixture.revision();
    // take.mid does not exist, so the changed name is written without a question.
    fixture.desktop.dialogs[0].answer ({ fixture.folder.path().getChildFile ("take.txt") });
    EXPECT_TRUE (fixture.desktop.questions.empty());
    const auto snapshot = settledAfter (fixture.processor, before);
    EXPECT_EQ (snapshot.status, "MIDI exported: take.mid");
    EXPECT_EQ (snapshot.detail, "");
    EXPECT_TRUE (fixture.folder.path().getChildFile ("take.mid").existsAsFile());
    EXPECT_FALSE (fixture.folder.path().getChildFile ("take.txt").exists());

    // An export's completion starts no drag.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (fixture.desktop.drags.empty());
}

TEST (EditorExport, AChangedNameOverAnExistingFileAsksAgain)
{
    ExportFixture fixture;
    // The file takes the exact name the editor will derive from take.txt, so a question is due.
    const auto take = fixture.folder.write ("take.mid", juce::String ("old"));
    const auto chosen = fixture.folder.path().getChildFile ("take.txt");
    auto& questions = fixture.desktop.questions;
    const auto before = fixture.revision();

    fixture.button ("exportButton").onClick();
    fixture.desktop.dialogs.back().answer ({ chosen });
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0].request.title, "Replace the existing MIDI file?");
    EXPECT_TRUE (questions[0].request.message.contains ("\"take.mid\""));
    EXPECT_EQ (questions[0].request.confirmButton, "REPLACE");
    EXPECT_EQ (questions[0].request.cancelButton, "CANCEL");
    EXPECT_EQ (fixture.revision(), before) << "nothing is written before the answer";
    // Answer 0 is the cancel button, so the old contents must survive.
    questions[0].answer (0);
    EXPECT_EQ (fixture.revision(), before);
    EXPECT_EQ (take.loadFileAsString(), "old");

    fixture.button ("exportButton").onClick();
    fixture.desktop.dialogs.back().answer ({ chosen });
    ASSERT_EQ (questions.size(), 2u);
    // Answer 1 confirms the replace. The file then starts with "MThd", the standard MIDI file
    // header.
    questions[1].answer (1);
    const auto snapshot = settledAfter (fixture.processor, before);
    EXPECT_EQ (snapshot.status, "MIDI exported: take.mid");
    EXPECT_TRUE (take.loadFileAsString().startsWith ("MThd"));

    // The name as typed was the dialog's to warn about: no second question.
    fixture.button ("exportButton").onClick();
    const auto again = fixture.revision();
    // Picking take.mid itself posts straight away: revision rises with no new question.
    fixture.desktop.dialogs.back().answer ({ take });
    EXPECT_EQ (questions.size(), 2u);
    EXPECT_GT (fixture.revision(), again);
    settledAfter (fixture.processor, again);

    // A question answered after the window closed writes nothing.
    take.replaceWithText ("old");
    fixture.button ("exportButton").onClick();
    fixture.desktop.dialogs.back().answer ({ chosen });
    ASSERT_EQ (questions.size(), 3u);
    // The editor goes away while the replace question is still pending.
    fixture.editor.reset();
    const auto closed = fixture.revision();
    questions[2].answer (1);
    EXPECT_EQ (fixture.revision(), closed);
    EXPECT_EQ (take.loadFileAsString(), "old");
}

// Separate parts use a folder chooser with no file filter, and write one file per composed role
// numbered from 1. Two roles give Quorelle_1.mid and Quorelle_2.mid.
TEST (EditorExport, PartsGoIntoTheChosenFolder)
{
    ExportFixture fixture;
    auto& dialogs = fixture.desktop.dialogs;
    fixture.button ("exportPartsButton").onClick();
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (dialogs[0].request.title, "Export separate Quorelle MIDI roles");
    EXPECT_EQ (dialogs[0].request.start, documents());
    EXPECT_EQ (dialogs[0].request.filter, "");
    EXPECT_EQ (dialogs[0].request.flags,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    const auto before = fixture.revision();
    dialogs[0].answer ({});
    EXPECT_EQ (fixture.revision(), before);

    fixture.button ("exportPartsButton").onClick();
    ASSERT_EQ (dialogs.size(), 2u);
    dialogs[1].answer ({ fixture.folder.path() });
    const auto snapshot = settledAfter (fixture.processor, before);
    EXPECT_EQ (snapshot.status, "Separate MIDI roles exported.");
    EXPECT_TRUE (fixture.folder.path().getChildFile ("Quorelle_1.mid").existsAsFile());
    EXPECT_TRUE (fixture.folder.path().getChildFile ("Quorelle_2.mid").existsAsFile());
}

} // namespace
} // namespace quorelle::test
