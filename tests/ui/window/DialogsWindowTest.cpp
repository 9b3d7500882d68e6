// The settings menu and the capture confirmation as a user meets them: the
// menu and the message box are real windows, answered with keys sent by xdotool.

#include "WindowHarness.h"

#include "support/EditorSessions.h"

#include <gtest/gtest.h>

#include <map>

namespace quorelle::test
{
namespace
{

int openModals()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// Each item of the settings menu with its sub-menus, by id: ticked or not.
std::map<int, bool> menuTicks (const juce::PopupMenu& menu)
{
    std::map<int, bool> ticks;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu == nullptr)
            ticks[item.itemID] = item.isTicked;
        EXPECT_TRUE (item.isEnabled) << item.text;
    }
    return ticks;
}

struct DialogsWindow : testing::Test
{
    explicit DialogsWindow (int storedWidth = 1180) : shown (storedWidth) {}

    QuorelleEditor& editor() { return *shown.editor; }
    QuorelleProcessor& processor() { return shown.processor; }

    bool clickOn (const char* name) { return shown.moveMouseTo (name) && xdotool ({ "click", "1" }); }

    // Clicks SET and waits for its menu to open.
    void openSettings()
    {
        ASSERT_TRUE (clickOn ("settingsButton"));
        ASSERT_NE (waitForModal(), nullptr);
    }

    // Presses the keys in turn while the menu is open, then waits until it
    // has closed and its choice has been handled.
    void keys (std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            ASSERT_TRUE (xdotool ({ "key", name }));
        ASSERT_TRUE (runMessagesUntil ([] { return openModals() == 0; })) << "the menu stayed open";
        ASSERT_TRUE (handlePostedMessages());
    }

    ShownEditor shown;
};

TEST_F (DialogsWindow, TheSizeItemsTickTheStoredWidthAndChoosingOneResizesTheWindow)
{
    const std::map<int, bool> noneTicked { { 1, false }, { 100, false }, { 125, false }, { 150, false }, { 2, false } };
    auto ticks = noneTicked;
    ticks[100] = true;
    EXPECT_EQ (menuTicks (editor().settingsMenu()), ticks);

    // The shown menu: Guide, UI size, into the sizes, down to 125 %.
    openSettings();
    keys ({ "Down", "Down", "Right", "Down", "Return" });
    EXPECT_EQ (processor().settings.editorUserWidth.load(), 1475);
    EXPECT_EQ (editor().getWidth(), 1475);
    EXPECT_EQ (editor().getHeight(), 1025);
    ticks = noneTicked;
    ticks[125] = true;
    EXPECT_EQ (menuTicks (editor().settingsMenu()), ticks);

    // A width the corner resizer left behind is none of the three.
    processor().settings.editorUserWidth.store (1300);
    EXPECT_EQ (menuTicks (editor().settingsMenu()), noneTicked);

    // Escape dismisses the menu and changes nothing.
    openSettings();
    keys ({ "Escape" });
    EXPECT_EQ (processor().settings.editorUserWidth.load(), 1300);
    EXPECT_EQ (editor().getWidth(), 1475);
}

TEST_F (DialogsWindow, CopySupportInfoPutsTheFiveLinesOnTheClipboard)
{
    processor().setRateAndBufferSizeDetails (48000.0, 512);
    juce::SystemClipboard::copyTextToClipboard ("something else");
    openSettings();
    keys ({ "Down", "Down", "Down", "Return" });
    const auto text = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_EQ (text, editor().supportInformation());
    const auto lines = juce::StringArray::fromLines (text);
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[2], "Sample rate: 48000");
    EXPECT_EQ (lines[3], "Block: 512");
    EXPECT_EQ (lines[4], "Drop audio or MIDI to begin.");
}

struct CaptureWindow : DialogsWindow
{
    CaptureWindow()
    {
        processor().setRateAndBufferSizeDetails (48000.0, 512);
        processor().prepareToPlay (48000.0, 512);
        buffer.setSize (std::max (processor().getTotalNumInputChannels(), processor().getTotalNumOutputChannels()),
                        512);
        importLoopAndPulse (processor(), folder);
        editor().refresh();
    }

    // Clicks CAPTURE and waits for its question.
    juce::AlertWindow* askToCapture()
    {
        EXPECT_TRUE (clickOn ("captureButton"));
        return dynamic_cast<juce::AlertWindow*> (waitForModal());
    }

    void block() { processor().processBlock (buffer, midi); }

    ScratchFolder folder;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

TEST_F (CaptureWindow, EscapeKeepsTheSourcesAndReturnCapturesWithTheRoutingChosenMeanwhile)
{
    auto* box = askToCapture();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Replace source with capture?");
    juce::StringArray buttons;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            buttons.add (button->getButtonText());
    EXPECT_EQ (buttons, juce::StringArray ({ "CAPTURE", "CANCEL" }));
    EXPECT_EQ (processor().captureState.load(), CaptureState::Idle);
    ASSERT_TRUE (answerModal ("Escape"));
    EXPECT_EQ (processor().captureState.load(), CaptureState::Idle);

    ASSERT_NE (askToCapture(), nullptr);
    auto* routing = dynamic_cast<juce::ComboBox*> (editor().findControl ("routingBox"));
    ASSERT_NE (routing, nullptr);
    routing->setSelectedId (2, juce::dontSendNotification); // "MIDI Input", chosen while the box is open
    ASSERT_TRUE (answerModal ("Return"));
    EXPECT_EQ (processor().captureState.load(), CaptureState::Armed);
    block();
    // Only a MIDI take needs a tempo, and this host gives none: it ends at once with that flag.
    EXPECT_EQ (processor().captureFlags.load(), captureFlag::noMidiBpm);
}

TEST_F (CaptureWindow, ReturnStartsASidechainCapture)
{
    ASSERT_NE (askToCapture(), nullptr);
    ASSERT_TRUE (answerModal ("Return"));
    block();
    EXPECT_EQ (processor().captureState.load(), CaptureState::Recording);
    EXPECT_EQ (processor().captureFlags.load(), 0);
    processor().stopCapture();
}

// The host may close the window while the question is open: answering it then
// starts nothing.
TEST_F (CaptureWindow, AnAnswerAfterTheWindowClosedDoesNothing)
{
    auto* box = askToCapture();
    ASSERT_NE (box, nullptr);
    juce::Button* capture = nullptr;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child);
            button != nullptr && button->getButtonText() == "CAPTURE")
            capture = button;
    ASSERT_NE (capture, nullptr);
    const auto target = capture->getScreenBounds().getCentre();

    shown.editor.reset();
    ASSERT_TRUE (handlePostedMessages());
    ASSERT_EQ (openModals(), 1) << "the question outlives the window";
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (target.x), juce::String (target.y) }));
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    ASSERT_TRUE (runMessagesUntil ([] { return openModals() == 0; })) << "the click answers the question";
    ASSERT_TRUE (handlePostedMessages());
    EXPECT_EQ (processor().captureState.load(), CaptureState::Idle);
}

} // namespace
} // namespace quorelle::test
