// The editor with its overlays together: drops are offered only while neither
// the help overlay nor the workspace covers the window, an open workspace
// follows every new snapshot, and a channel chosen in the workspace is a
// setting change the status line reports.

#include "EditorFixture.h"

#include "support/EditorSessions.h"
#include "support/WorkspaceSessions.h"
#include "ui/help/HelpOverlay.h"
#include "ui/workspace/Workspace.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// Runs the handler synchronously, with no message loop, so the overlay exists as soon as this
// returns.
void click (QuorelleEditor& editor, const juce::String& control)
{
    auto* button = dynamic_cast<juce::Button*> (editor.findControl (control));
    ASSERT_NE (button, nullptr) << control;
    button->onClick();
}

// Returns the first direct child of the content of the given type, or nullptr if there is none
// yet; the help overlay and the workspace are both found this way.
template <typename Overlay>
Overlay* overlayIn (QuorelleEditor& editor)
{
    for (auto* child : editor.getContent().getChildren())
        if (auto* overlay = dynamic_cast<Overlay*> (child))
            return overlay;
    return nullptr;
}

juce::String statusOf (QuorelleEditor& editor)
{
    auto* status = dynamic_cast<juce::Label*> (editor.findControl ("statusLabel"));
    // Gives an empty string when no status label is found, so a comparison fails instead of
    // crashing.
    return status != nullptr ? status->getText() : juce::String();
}

TEST (EditorOverlays, DropsAreRefusedWhileAnOverlayCoversTheWindowAndOfferedAgainAfterwards)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    const juce::StringArray drop { "/music/Loop.wav" };
    ASSERT_TRUE (editor.isInterestedInFileDrag (drop));

    struct Case
    {
        const char* button;
        std::function<juce::Component*()> overlay;
    };
    // The details button and the workspace button both open the same Workspace, so both cases look
    // for that type.
    const Case cases[] = {
        { "helpButton", [&editor] { return overlayIn<ui::HelpOverlay> (editor); } },
        { "workspaceButton", [&editor] { return overlayIn<ui::Workspace> (editor); } },
        { "detailsButton", [&editor] { return overlayIn<ui::Workspace> (editor); } },
    };
    for (const auto& c : cases)
    {
        click (editor, c.button);
        auto* overlay = c.overlay();
        ASSERT_NE (overlay, nullptr) << c.button;
        ASSERT_TRUE (overlay->isVisible()) << c.button;
        EXPECT_FALSE (editor.isInterestedInFileDrag (drop)) << c.button;
        // Text drags are refused too, including one that names a file URL.
        EXPECT_FALSE (editor.isInterestedInTextDrag ("file:///music/Loop.wav")) << c.button;

        // Hiding the overlay directly, without going through the editor, is enough to bring drops
        // back, so the editor must check overlay visibility each time it is asked.
        overlay->setVisible (false);
        EXPECT_TRUE (editor.isInterestedInFileDrag (drop)) << "closed again after " << c.button;
    }
}

TEST (EditorOverlays, AnOpenWorkspaceFollowsEveryNewSnapshotAndKeepsItsTab)
{
    ScratchFolder files;
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    importLoopAndPulse (fixture.processor, files);
    editor.refresh();

    click (editor, "detailsButton");
    auto* workspace = overlayIn<ui::Workspace> (editor);
    ASSERT_NE (workspace, nullptr);
    // The details button opens the workspace on tab 3, and the later checks show that tab is kept
    // across refreshes.
    EXPECT_EQ (workspace->getSelectedTab(), 3);
    EXPECT_EQ (workspace->sourceBox.getNumItems(), 2);

    // A source added behind the open workspace (as the capture or another
    // window would) reaches its rows with the next refresh.
    const auto before = fixture.processor.controller.currentRevision();
    // A third source is imported straight through the controller while the workspace is open, so
    // only the refresh can bring it into the source box.
    fixture.processor.controller.importFiles ({ writeBassLine (files).getFullPathName() }, 0.0, true);
    waitForCommit (fixture.processor, before);
    editor.refresh();
    EXPECT_EQ (workspace->sourceBox.getNumItems(), 3);
    EXPECT_EQ (workspace->getSelectedTab(), 3);

    // Hidden, it stays current, so it opens on the newest rows.
    workspace->setVisible (false);
    const auto afterAdd = fixture.processor.controller.currentRevision();
    // Removing source 0 leaves the two sources left from the three.
    fixture.processor.controller.removeSource (0);
    waitForCommit (fixture.processor, afterAdd);
    editor.refresh();
    EXPECT_EQ (workspace->sourceBox.getNumItems(), 2);
}

TEST (EditorOverlays, AChannelChosenInTheWorkspaceShowsTheSettingsHintOverTheResult)
{
    ScratchFolder files;
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    importLoopAndPulse (fixture.processor, files);
    composeRoles (fixture.processor, 2);
    editor.refresh();
    const auto composed = statusOf (editor);
    // The hint must not already be showing, so the later check proves that the channel change
    // caused it.
    ASSERT_FALSE (composed.startsWith ("Settings updated"));

    click (editor, "workspaceButton");
    auto* workspace = overlayIn<ui::Workspace> (editor);
    ASSERT_NE (workspace, nullptr);
    // sendNotificationSync runs the workspace's change handler before this returns, so the refresh
    // right after it sees the new channel.
    workspace->channelBoxes[1].setSelectedId (16, juce::sendNotificationSync);
    editor.refresh();
    EXPECT_EQ (statusOf (editor), "Settings updated - click GENERATE to apply. Existing MIDI stays ready.");
}

} // namespace
} // namespace quorelle::test
