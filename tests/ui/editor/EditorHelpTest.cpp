/*
 * Drives the help overlay through the editor's helpButton. The overlay is created on the first
 * request only and then kept as a single child of the content, covering its whole bounds, in front
 * of every other child and drawn with the editor's look and feel. Closing it with onClose or
 * Escape only hides it, so the next opening shows the same object on the tab it was left on, and a
 * resize keeps it over the canvas. The About text must match aboutText for the wrapper type the
 * processor was built under, and opening help hides a shown workspace.
 */
#include "EditorFixture.h"

#include "release/AboutActions.h"
#include "release/ReleaseInfo.h"
#include "ui/help/HelpOverlay.h"
#include "ui/workspace/Workspace.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorelle::test
{
namespace
{

// Calls onClick directly and synchronously, so no message loop is needed. The ASSERTs inside this
// void helper return only from the helper; the test goes on, and its own expectations then fail.
void click (QuorelleEditor& editor, const juce::String& control)
{
    auto* button = dynamic_cast<juce::Button*> (editor.findControl (control));
    ASSERT_NE (button, nullptr) << control;
    ASSERT_TRUE (button->onClick) << control;
    button->onClick();
}

// Only direct children of the content are searched, which is where the editor puts its overlays.
std::vector<ui::HelpOverlay*> overlaysIn (juce::Component& content)
{
    std::vector<ui::HelpOverlay*> found;
    for (auto* child : content.getChildren())
        if (auto* overlay = dynamic_cast<ui::HelpOverlay*> (child))
            found.push_back (overlay);
    return found;
}

miravolteks::release::AboutActions& actionsOf (ui::HelpOverlay& overlay)
{
    for (auto* child : overlay.getChildren())
        if (auto* actions = dynamic_cast<miravolteks::release::AboutActions*> (child))
            return *actions;
    // Throws when the overlay has no AboutActions child.
    throw std::runtime_error ("no about actions");
}

TEST (EditorHelp, TheQuestionMarkOpensOneOverlayOverTheWholeCanvasInFront)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& content = editor.getContent();
    EXPECT_TRUE (overlaysIn (content).empty()) << "created on the first request only";

    click (editor, "helpButton");
    auto overlays = overlaysIn (content);
    ASSERT_EQ (overlays.size(), 1u);
    auto& overlay = *overlays[0];
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), content.getLocalBounds());
    EXPECT_EQ (content.getChildren().getLast(), &overlay) << "in front of every control";
    // The overlay uses the editor's LookAndFeel object itself, not a copy of the theme.
    EXPECT_EQ (&overlay.getLookAndFeel(), &editor.getLookAndFeel()) << "drawn by the editor's theme";

    // Closing hides it; the next opening shows the same overlay on the tab it was left on.
    overlay.selectTab (2);
    ASSERT_TRUE (overlay.onClose);
    overlay.onClose();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlaysIn (content).size(), 1u);

    click (editor, "helpButton");
    // The same pointer vector as before proves that reopening made no second overlay.
    EXPECT_EQ (overlaysIn (content), overlays);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getSelectedTab(), 2);

    // A resized window keeps it over the whole canvas and in front.
    editor.setSize (1475, 1025);
    EXPECT_EQ (overlay.getBounds(), content.getLocalBounds());
    EXPECT_EQ (content.getChildren().getLast(), &overlay);
}

TEST (EditorHelp, EscapeInTheOverlayHidesIt)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    click (editor, "helpButton");
    auto& overlay = *overlaysIn (editor.getContent()).at (0);
    // keyPressed returns true, which means the overlay consumed Escape rather than passing it to
    // the editor.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
}

TEST (EditorHelp, AboutNamesTheFormatOfTheWrapperThatMadeTheProcessor)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Undefined })
    {
        // The plug-in wrapper announces its type before it makes the processor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        EditorFixture fixture;
        // The next-plugin type is set back to Undefined right after construction, so later
        // processors in the run are not built as VST3.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (fixture.processor.wrapperType, wrapper);

        click (*fixture.editor, "helpButton");
        auto& overlay = *overlaysIn (fixture.editor->getContent()).at (0);
        overlay.selectTab (3);
        // The About label is compared with aboutText for the same wrapper, so the test covers the
        // Undefined case as well as VST3.
        EXPECT_EQ (actionsOf (overlay).aboutLabelForTesting().getText(), miravolteks::release::aboutText (wrapper));
    }
}

TEST (EditorHelp, OpeningHelpHidesAShownWorkspace)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& content = editor.getContent();

    click (editor, "workspaceButton");
    ui::Workspace* workspace = nullptr;
    for (auto* child : content.getChildren())
        if (auto* found = dynamic_cast<ui::Workspace*> (child))
            workspace = found;
    ASSERT_NE (workspace, nullptr) << "SOURCES / IDEAS opens the workspace";
    ASSERT_TRUE (workspace->isVisible());

    click (editor, "helpButton");
    EXPECT_FALSE (workspace->isVisible());
    auto& overlay = *overlaysIn (content).at (0);
    EXPECT_TRUE (overlay.isVisible());
    overlay.onClose();
    // Closing help does not bring back the workspace that opening it hid.
    EXPECT_FALSE (workspace->isVisible()) << "closing help leaves the workspace hidden";
}

} // namespace
} // namespace quorelle::test
