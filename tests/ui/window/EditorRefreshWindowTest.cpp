// The refresh in a real window: a field the user is typing in keeps its text
// through a rebuild, and holding Shift or Alt over a control shows its tooltip
// in the info box until the key is released.

#include "WindowHarness.h"

#include "ui/editor/EditorProbes.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

bool clickOn (ShownEditor& shown, const juce::String& name)
{
    return shown.moveMouseTo (name) && xdotool ({ "click", "1" });
}

// A key held down for the test's length, released even when the test fails.
struct HeldKey
{
    explicit HeldKey (const char* key) : name (key) { held = xdotool ({ "keydown", name }); }
    ~HeldKey() { release(); }
    void release()
    {
        if (held)
            xdotool ({ "keyup", name });
        held = false;
    }
    const char* name;
    bool held = false;
};

TEST (EditorRefreshWindow, AFocusedDrawerFieldKeepsWhatIsTypedThroughARebuild)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    ASSERT_TRUE (clickOn (shown, "advancedButton"));
    ASSERT_TRUE (runMessagesUntil ([&editor] { return editor.findControl ("bpmEditor")->isShowing(); }));

    auto& bpm = control<juce::TextEditor> (editor, "bpmEditor");
    auto& seed = control<juce::TextEditor> (editor, "seedEditor");
    auto& centre = control<juce::ComboBox> (editor, "centreBox");
    ASSERT_TRUE (clickOn (shown, "bpmEditor"));
    ASSERT_TRUE (runMessagesUntil ([&bpm] { return bpm.hasKeyboardFocus (true); }));
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a" }));
    ASSERT_TRUE (xdotool ({ "type", "128" }));
    ASSERT_TRUE (runMessagesUntil ([&bpm] { return bpm.getText() == "128"; })) << bpm.getText();

    // Fields without the focus and the centre box follow the next rebuild.
    seed.setText ("77", false);
    centre.setSelectedId (5, juce::dontSendNotification);
    shown.processor.controller.cancel(); // publishes a new revision
    ASSERT_TRUE (runMessagesUntil ([&seed] { return seed.getText() == "1"; }));
    EXPECT_EQ (bpm.getText(), "128");
    EXPECT_TRUE (bpm.hasKeyboardFocus (true));
    EXPECT_EQ (centre.getSelectedId(), 1);

    // Once the focus has moved on, the field shows the session again.
    ASSERT_TRUE (clickOn (shown, "seedEditor"));
    ASSERT_TRUE (runMessagesUntil ([&seed] { return seed.hasKeyboardFocus (true); }));
    shown.processor.controller.cancel();
    EXPECT_TRUE (runMessagesUntil ([&bpm] { return bpm.getText() == "0.0"; })) << bpm.getText();
}

TEST (EditorRefreshWindow, HoldingShiftOrAltOverGenerateShowsItsTooltip)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    auto& box = infoBox (editor);
    auto* generate = editor.findControl ("generateButton");
    const auto tooltip = dynamic_cast<juce::TooltipClient*> (generate)->getTooltip();
    ASSERT_TRUE (shown.moveMouseTo ("generateButton"));
    ASSERT_TRUE (runMessagesUntil ([generate] { return generate->isMouseOver(); }));
    // With no key held, the editor's next tick takes the box away again.
    editor.showControlInfo (true, editor.getContent().getMouseXYRelative());
    ASSERT_TRUE (box.isVisible());
    EXPECT_TRUE (runMessagesUntil ([&box] { return ! box.isVisible(); })) << "the mouse alone shows no tooltip";

    for (const auto* key : { "shift", "alt" })
    {
        SCOPED_TRACE (key);
        // Modifier keys reach JUCE only through the window that holds the keyboard.
        ASSERT_TRUE (shown.focusWindow());
        HeldKey held (key);
        ASSERT_TRUE (held.held);
        ASSERT_TRUE (runMessagesUntil ([&box] { return box.isVisible(); }));
        EXPECT_EQ (box.getText(), tooltip);
        // The mouse sits on the button's centre (1024, 225): the box goes
        // 22 below it and is held left of x 750.
        const auto mouse = editor.getContent().getMouseXYRelative();
        EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (750, mouse.y + 22, 410, 68));
        held.release();
        EXPECT_TRUE (runMessagesUntil ([&box] { return ! box.isVisible(); }));
    }
}

} // namespace
} // namespace quorelle::test
