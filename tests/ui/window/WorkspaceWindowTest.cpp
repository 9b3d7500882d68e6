// The workspace in a real window: opened with the mouse, REMOVE's confirmation
// answered with keys, a relink to a moved copy of a source, the metadata
// export's second question, and Escape handing the focus back. The file
// dialogs are answered through the workspace's chooser launcher (JUCE's own
// dialog is not driven by keys here); everything else is the user's way in.

#include "WindowHarness.h"

#include "support/WorkspaceSessions.h"
#include "ui/workspace/Workspace.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

ui::Workspace* workspaceOf (QuorelleEditor& editor)
{
    for (auto* child : editor.getContent().getChildren())
        if (auto* workspace = dynamic_cast<ui::Workspace*> (child))
            return workspace;
    return nullptr;
}

bool clickOn (const juce::Component& control)
{
    const auto centre = control.getScreenBounds().getCentre();
    return xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) }) && xdotool ({ "click", "1" });
}

bool settled (QuorelleProcessor& processor, std::uint64_t since)
{
    return runMessagesUntil (
        [&processor, since]
        {
            const auto snapshot = processor.controller.snapshot();
            return snapshot.revision > since && ! snapshot.busy;
        },
        60000);
}

struct OpenWorkspace
{
    // A session of three sources (and, when asked, a result), then the
    // workspace opened with a click on SOURCES / IDEAS.
    explicit OpenWorkspace (bool withResult = false)
    {
        importThreeSources (shown.processor, files);
        if (withResult)
            composeRoles (shown.processor, 2);
        // What the editor's timer would do next: take the new snapshot.
        shown.editor->refresh();
        auto* button = shown.editor->findControl ("workspaceButton");
        EXPECT_NE (button, nullptr);
        if (button != nullptr && clickOn (*button))
        {
            EXPECT_TRUE (runMessagesUntil (
                [this] { return (workspace = workspaceOf (*shown.editor)) != nullptr && workspace->isShowing(); }))
                << "SOURCES / IDEAS opens the workspace";
        }
        if (workspace != nullptr)
            workspace->launchChooser =
                [this] (juce::FileChooser&, int, std::function<void (juce::Array<juce::File>)> chosen)
            { pendingChoice = std::move (chosen); };
    }

    std::uint64_t revision() const { return shown.processor.controller.currentRevision(); }

    ShownEditor shown;
    ScratchFolder files;
    ui::Workspace* workspace = nullptr;
    std::function<void (juce::Array<juce::File>)> pendingChoice;
};

TEST (WorkspaceWindow, RemoveAsksFirstAndCancelKeepsTheSource)
{
    OpenWorkspace open;
    ASSERT_NE (open.workspace, nullptr);
    auto& w = *open.workspace;
    ASSERT_EQ (w.getSelectedTab(), 0);
    ASSERT_EQ (w.sourceBox.getNumItems(), 3);
    w.sourceBox.setSelectedItemIndex (1, juce::sendNotificationSync);

    // Escape answers CANCEL: nothing is posted.
    const auto before = open.revision();
    ASSERT_TRUE (clickOn (w.removeButton));
    ASSERT_TRUE (answerModal ("Escape"));
    EXPECT_EQ (open.revision(), before);
    EXPECT_TRUE (w.isVisible()); // the box took the Escape, not the workspace

    // Return answers REMOVE: the source selected when REMOVE was pressed goes.
    ASSERT_TRUE (clickOn (w.removeButton));
    ASSERT_TRUE (answerModal ("Return"));
    ASSERT_TRUE (settled (open.shown.processor, before));
    const auto after = open.shown.processor.controller.snapshot();
    EXPECT_EQ (after.detail, "");
    ASSERT_EQ (after.state->sources.size(), 2u);
    EXPECT_EQ (after.state->sources[0].name, "Loop.mid");
    EXPECT_EQ (after.state->sources[1].name, "Bass.mid");
}

TEST (WorkspaceWindow, RelinkToACopyOfTheSameContentRelinksAndKeepsTheResult)
{
    OpenWorkspace open (true);
    ASSERT_NE (open.workspace, nullptr);
    auto& w = *open.workspace;
    const auto before = open.shown.processor.controller.snapshot();
    ASSERT_TRUE (before.state->hasResult);

    // The bass line moved: the same bytes under another name.
    const auto original = open.files.path().getChildFile ("Bass.mid");
    const auto moved = open.files.path().getChildFile ("Bass moved.mid");
    ASSERT_TRUE (original.copyFileTo (moved));
    ASSERT_TRUE (original.deleteFile());

    w.sourceBox.setSelectedItemIndex (2, juce::sendNotificationSync);
    ASSERT_TRUE (clickOn (w.relinkButton));
    ASSERT_TRUE (runMessagesUntil ([&open] { return open.pendingChoice != nullptr; }));
    const auto revision = open.revision();
    open.pendingChoice ({ moved });
    ASSERT_TRUE (settled (open.shown.processor, revision));

    const auto after = open.shown.processor.controller.snapshot();
    EXPECT_EQ (after.detail, "");
    ASSERT_EQ (after.state->sources.size(), 3u);
    EXPECT_EQ (after.state->sources[2].path, moved.getFullPathName());
    EXPECT_EQ (after.state->sources[2].hash, before.state->sources[2].hash);
    EXPECT_TRUE (after.state->hasResult);
    EXPECT_EQ (after.state->composition.id, before.state->composition.id);
}

TEST (WorkspaceWindow, MetadataExportAsksAgainBeforeTakingOverAnExistingJsonFile)
{
    OpenWorkspace open;
    ASSERT_NE (open.workspace, nullptr);
    auto& w = *open.workspace;
    w.selectTab (3);
    const auto existing = open.files.path().getChildFile ("report.json");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    for (const auto* answer : { "Escape", "Return" })
    {
        SCOPED_TRACE (answer);
        open.pendingChoice = nullptr;
        ASSERT_TRUE (clickOn (w.exportMetadataButton));
        ASSERT_TRUE (runMessagesUntil ([&open] { return open.pendingChoice != nullptr; }));
        const auto revision = open.revision();
        open.pendingChoice ({ open.files.path().getChildFile ("report") });
        ASSERT_NE (waitForModal(), nullptr);
        EXPECT_EQ (open.revision(), revision); // asked, not yet posted
        ASSERT_TRUE (answerModal (answer));
        if (juce::String (answer) == "Escape")
        {
            EXPECT_EQ (open.revision(), revision);
            EXPECT_EQ (existing.loadFileAsString(), "keep me");
        }
        else
        {
            ASSERT_TRUE (settled (open.shown.processor, revision));
            EXPECT_TRUE (juce::JSON::parse (existing.loadFileAsString()).isObject());
        }
    }
}

TEST (WorkspaceWindow, EscapeClosesTheWorkspaceAndTheFocusGoesBackToItsButton)
{
    OpenWorkspace open;
    ASSERT_NE (open.workspace, nullptr);
    ASSERT_TRUE (runMessagesUntil ([&open] { return open.workspace->hasKeyboardFocus (true); }));
    ASSERT_TRUE (xdotool ({ "key", "Escape" }));
    EXPECT_TRUE (runMessagesUntil ([&open] { return ! open.workspace->isVisible(); }));
    const auto* button = open.shown.editor->findControl ("workspaceButton");
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->hasKeyboardFocus (false));

    // DETAILS opens it again on its own tab.
    const auto* details = open.shown.editor->findControl ("detailsButton");
    ASSERT_NE (details, nullptr);
    ASSERT_TRUE (clickOn (*details));
    EXPECT_TRUE (runMessagesUntil ([&open] { return open.workspace->isShowing(); }));
    EXPECT_EQ (open.workspace->getSelectedTab(), 3);
}

} // namespace
} // namespace quorelle::test
