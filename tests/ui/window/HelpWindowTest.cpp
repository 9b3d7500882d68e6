// The help overlay with real keys: the arrows page through the tabs, a modified
// arrow does not, and Escape closes it from the overlay or from its text, with
// the keyboard focus back on the ? button.

#include "WindowHarness.h"

#include "ui/help/HelpOverlay.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

ui::HelpOverlay* overlayIn (QuorelleEditor& editor)
{
    for (auto* child : editor.getContent().getChildren())
        if (auto* overlay = dynamic_cast<ui::HelpOverlay*> (child))
            return overlay;
    return nullptr;
}

juce::TextEditor* textOf (ui::HelpOverlay& overlay)
{
    for (auto* child : overlay.getChildren())
        if (auto* text = dynamic_cast<juce::TextEditor*> (child))
            return text;
    return nullptr;
}

bool clickAt (juce::Point<int> screenPoint)
{
    return xdotool ({ "mousemove", juce::String (screenPoint.x), juce::String (screenPoint.y) }) &&
           xdotool ({ "click", "1" });
}

// An editor on the screen with help opened by a click on ?, as a user would.
class HelpWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        helpButton = shown.editor->findControl ("helpButton");
        ASSERT_NE (helpButton, nullptr);
        ASSERT_TRUE (clickAt (helpButton->getScreenBounds().getCentre()));
        ASSERT_TRUE (runMessagesUntil ([this] { return (overlay = overlayIn (*shown.editor)) != nullptr; }));
        ASSERT_TRUE (runMessagesUntil ([this] { return overlay->isVisible(); }));
    }

    // Escape hides the overlay and the keyboard focus goes back to ?.
    void escapeCloses() const
    {
        ASSERT_TRUE (xdotool ({ "key", "Escape" }));
        EXPECT_TRUE (runMessagesUntil ([this] { return ! overlay->isVisible(); }));
        EXPECT_TRUE (runMessagesUntil ([this] { return helpButton->hasKeyboardFocus (false); }))
            << "the focus is back on ?";
    }

    ShownEditor shown;
    juce::Component* helpButton = nullptr;
    ui::HelpOverlay* overlay = nullptr;
};

TEST_F (HelpWindow, ArrowsPageThroughTheTabsAndEscapeReturnsTheFocusToTheQuestionMark)
{
    ASSERT_TRUE (runMessagesUntil ([this] { return overlay->hasKeyboardFocus (false); }));

    ASSERT_TRUE (xdotool ({ "key", "Left" }));
    EXPECT_TRUE (runMessagesUntil ([this] { return overlay->getSelectedTab() == 3; })) << "GUIDE goes to ABOUT";
    for (const auto* modified : { "shift+Right", "ctrl+Right", "alt+Right" })
    {
        // The call returns once the window has handled the key.
        ASSERT_TRUE (xdotool ({ "key", modified }));
        EXPECT_EQ (overlay->getSelectedTab(), 3) << modified;
    }
    ASSERT_TRUE (xdotool ({ "key", "Right" }));
    EXPECT_TRUE (runMessagesUntil ([this] { return overlay->getSelectedTab() == 0; })) << "ABOUT goes to GUIDE";

    escapeCloses();
}

TEST_F (HelpWindow, EscapeClosesFromTheTextAreaToo)
{
    auto* text = textOf (*overlay);
    ASSERT_NE (text, nullptr);
    ASSERT_TRUE (clickAt (text->getScreenBounds().getCentre()));
    ASSERT_TRUE (runMessagesUntil ([text] { return text->hasKeyboardFocus (false); }));
    escapeCloses();
}

} // namespace
} // namespace quorelle::test
