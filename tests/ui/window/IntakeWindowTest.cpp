// The editor's real question boxes on a display, answered by key: the replace
// question of a drop over loaded sources and the one before an export whose
// name changed to .mid overwrites a file.

#include "WindowHarness.h"

#include "support/EditorSessions.h"
#include "support/FakeDesktop.h"
#include "support/ScopedEnvironment.h"

#include "ui/sourcepanel/SourcePanel.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

int openBoxes()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// Shows the editor with loaded sources and its file dialogs faked; the message
// boxes stay real.
struct LoadedWindow
{
    explicit LoadedWindow (bool composed = false)
    {
        importLoopAndPulse (shown.processor, folder);
        if (composed)
            composeRoles (shown.processor, 2);
        shown.editor->refresh();
        other = folder.write ("Other.mid", midiFileBytes (sixteenBarLoop().notes, { makeTempoEvent (0, 600000) }));
    }

    std::uint64_t revision() { return shown.processor.controller.currentRevision(); }

    ShownEditor shown;
    FakeDesktop desktop { *shown.editor, false };
    ScratchFolder folder;
    juce::File other;
};

TEST (IntakeWindow, TheReplaceQuestionImportsOnReturnAndNotOnEscape)
{
    LoadedWindow window;
    auto& editor = *window.shown.editor;
    auto& processor = window.shown.processor;
    const juce::StringArray files { window.other.getFullPathName() };

    const auto before = window.revision();
    editor.filesDropped (files, 20, 20);
    ASSERT_TRUE (answerModal ("Escape"));
    EXPECT_EQ (window.revision(), before);
    EXPECT_EQ (processor.controller.snapshot().state->sources.size(), 2u);

    processor.hostBpm.store (100.0);
    editor.filesDropped (files, 20, 20);
    ASSERT_TRUE (runMessagesUntil ([] { return openBoxes() > 0; }));
    // The host's tempo moved while the box was open: the import takes the new one.
    processor.hostBpm.store (132.0);
    ASSERT_TRUE (answerModal ("Return"));
    const auto snapshot = settledAfter (processor, before);
    EXPECT_EQ (snapshot.detail, "");
    ASSERT_EQ (snapshot.state->sources.size(), 1u);
    EXPECT_EQ (snapshot.state->sources.front().path, window.other.getFullPathName());
    EXPECT_EQ (snapshot.state->sources.front().hostTempo, 132.0);
}

TEST (IntakeWindow, TheExportAsksAgainBeforeAChangedNameOverwritesAFile)
{
    LoadedWindow window (true);
    auto& editor = *window.shown.editor;
    auto& processor = window.shown.processor;
    const auto take = window.folder.write ("take.mid", juce::String ("old"));
    auto* exportButton = dynamic_cast<juce::Button*> (editor.findControl ("exportButton"));
    ASSERT_NE (exportButton, nullptr);
    ASSERT_TRUE (exportButton->isEnabled());

    const auto before = window.revision();
    exportButton->onClick();
    ASSERT_EQ (window.desktop.dialogs.size(), 1u);
    window.desktop.dialogs[0].answer ({ window.folder.path().getChildFile ("take.txt") });
    ASSERT_TRUE (answerModal ("Escape"));
    EXPECT_EQ (window.revision(), before);
    EXPECT_EQ (take.loadFileAsString(), "old");

    exportButton->onClick();
    ASSERT_EQ (window.desktop.dialogs.size(), 2u);
    window.desktop.dialogs[1].answer ({ window.folder.path().getChildFile ("take.txt") });
    ASSERT_TRUE (answerModal ("Return"));
    const auto snapshot = settledAfter (processor, before);
    EXPECT_EQ (snapshot.status, "MIDI exported: take.mid");
    EXPECT_TRUE (take.loadFileAsString().startsWith ("MThd"));
    EXPECT_FALSE (window.folder.path().getChildFile ("take.txt").exists());
}

juce::TextEditor* editableTextIn (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            if (! field->isReadOnly() && field->getText() == text)
                return field;
        if (auto* found = editableTextIn (*child, text))
            return found;
    }
    return nullptr;
}

// The real save dialog (JUCE's own on this desktop), typed into as a user
// would: it proposes the default name in the documents folder, and its answer
// reaches the same second question.
TEST (IntakeWindow, TheRealSaveDialogProposesTheDefaultNameAndItsAnswerIsExported)
{
    ScratchFolder home;
    const ScopedEnvironment homeVariable ("HOME", home.path().getFullPathName().toStdString());
    const auto documentsFolder = home.path().getChildFile ("Documents");
    ASSERT_TRUE (documentsFolder.createDirectory());
    ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documentsFolder);
    const auto take = home.write ("Documents/take.mid", juce::String ("old"));

    LoadedWindow window (true);
    window.shown.editor->desktopHooks = {};
    auto* exportButton = dynamic_cast<juce::Button*> (window.shown.editor->findControl ("exportButton"));
    ASSERT_NE (exportButton, nullptr);
    const auto before = window.revision();
    exportButton->onClick();
    const juce::Component::SafePointer<juce::Component> dialog (waitForModal());
    ASSERT_NE (dialog, nullptr);
    juce::TextEditor* name = nullptr;
    ASSERT_TRUE (runMessagesUntil (
        [&] { return (name = editableTextIn (*dialog.getComponent(), "Quorelle_All.mid")) != nullptr; }))
        << "the dialog proposes the default name";
    const auto field = name->getScreenBounds().getCentre();
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (field.x), juce::String (field.y) }));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    ASSERT_TRUE (name->hasKeyboardFocus (false)) << "the click puts the caret in the name field";
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a" }));
    ASSERT_TRUE (xdotool ({ "type", documentsFolder.getChildFile ("take.txt").getFullPathName() }));
    // The first Return takes the typed path (the field keeps its file name),
    // the second confirms it.
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    ASSERT_EQ (name->getText(), "take.txt");
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    ASSERT_TRUE (runMessagesUntil ([&dialog] { return dialog == nullptr || ! dialog->isCurrentlyModal (false); }));
    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (window.revision(), before) << "take.mid exists: the second question comes first";

    ASSERT_TRUE (answerModal ("Return"));
    const auto snapshot = settledAfter (window.shown.processor, before);
    EXPECT_EQ (snapshot.status, "MIDI exported: take.mid");
    EXPECT_TRUE (take.loadFileAsString().startsWith ("MThd"));
}

// Each dialog replaces the one before it: only the newest can answer.
TEST (IntakeWindow, ANewDialogClosesTheOneBefore)
{
    LoadedWindow window (true);
    auto& editor = *window.shown.editor;
    editor.desktopHooks = {};
    const auto before = window.revision();
    dynamic_cast<juce::Button*> (editor.findControl ("exportButton"))->onClick();
    ASSERT_NE (waitForModal(), nullptr);
    ASSERT_EQ (openBoxes(), 1);
    dynamic_cast<juce::Button*> (editor.findControl ("exportPartsButton"))->onClick();
    const auto* second = waitForModal();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), "Export separate Quorelle MIDI roles");
    ASSERT_TRUE (handlePostedMessages());
    ASSERT_EQ (openBoxes(), 1);
    ASSERT_TRUE (answerModal ("Escape"));
    EXPECT_EQ (window.revision(), before) << "a cancelled dialog posts nothing";
}

// The real host drag, started by a real mouse drag on DRAG ALL: X11 takes the
// cached file and the status line stays free of the failure text.
TEST (IntakeWindow, AMouseDragOnDragAllStartsTheSystemDrag)
{
    LoadedWindow window (true);
    auto& editor = *window.shown.editor;
    editor.desktopHooks = {};
    auto* dragAll = dynamic_cast<ui::DragButton*> (editor.findControl ("dragAllButton"));
    ASSERT_NE (dragAll, nullptr);
    ASSERT_TRUE (dragAll->isEnabled());
    auto* status = dynamic_cast<juce::Label*> (editor.findControl ("statusLabel"));
    const auto shownStatus = status->getText();

    const auto start = dragAll->getScreenBounds().getCentre();
    ASSERT_TRUE (window.shown.moveMouseTo ("dragAllButton"));
    ASSERT_TRUE (xdotool ({ "mousedown", "1" }));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE (xdotool ({ "mousemove", juce::String (start.x + 10 * step), juce::String (start.y - 10 * step) }));
    EXPECT_TRUE (runMessagesUntil ([dragAll] { return dragAll->dragStarted; }));
    // Dropped back on the editor, the MIDI file would be offered to its own
    // intake; the drop goes to the bare screen instead.
    ASSERT_TRUE (xdotool ({ "mousemove", "1900", "1260" }));
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (status->getText(), shownStatus);
}

} // namespace
} // namespace quorelle::test
