#include "WindowHarness.h"

#include <cstdint>

namespace quorelle::test
{

bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

void runMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{

bool runXdotool (const juce::StringArray& arguments);

// The editor the test shows, if any (set and cleared by ShownEditor).
ShownEditor* shownEditor = nullptr;

juce::String windowIdOf (juce::ComponentPeer& peer)
{
    return juce::String (static_cast<juce::uint64> (reinterpret_cast<std::uintptr_t> (peer.getNativeHandle())));
}

// Without a window manager a box or menu that opens takes the keyboard only if
// its window was already mapped when JUCE asked for the focus, and a click
// focuses nothing; a window manager would do both. This does its part before
// keys and clicks, so they reach the window the user would be working in.
void focusTopmostModalWindow()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal == nullptr)
    {
        // Click-to-focus, as a window manager gives it.
        if (shownEditor != nullptr)
            shownEditor->focusWindow();
        return;
    }
    auto* peer = modal->getPeer();
    if (peer == nullptr || peer->isFocused())
        return;
    runXdotool ({ "windowfocus", "--sync", windowIdOf (*peer) });
    runMessagesUntil ([peer] { return peer->isFocused(); }, 1000);
}

bool runXdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, 0))
        return false;
    runMessagesUntil ([&child] { return ! child.isRunning(); }, 5000);
    // Let the X server deliver what xdotool sent before the caller looks.
    runMessagesFor (60);
    return ! child.isRunning() && child.getExitCode() == 0;
}

} // namespace

bool xdotool (const juce::StringArray& arguments)
{
    if (arguments[0].startsWith ("key") || arguments[0] == "type" || arguments[0] == "click"
        || arguments[0] == "mousedown")
        focusTopmostModalWindow();
    return runXdotool (arguments);
}

ShownEditor::ShownEditor (int storedWidth)
{
    processor.settings.editorUserWidth.store (storedWidth);
    editor = std::make_unique<QuorelleEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    runMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; });
    shownEditor = this;
    focusWindow();
    editor->grabKeyboardFocus();
    runMessagesFor (100);
}

bool ShownEditor::focusWindow()
{
    auto* peer = editor->getPeer();
    if (peer == nullptr)
        return false;
    if (peer->isFocused())
        return true;
    // xdotool fails on a window the server has not mapped yet, so a success
    // also means clicks and keys can reach it.
    const auto focused = runMessagesUntil (
        [peer] { return runXdotool ({ "windowfocus", "--sync", windowIdOf (*peer) }); }, 3000);
    return focused && runMessagesUntil ([peer] { return peer->isFocused(); }, 2000);
}

ShownEditor::~ShownEditor()
{
    // A box or menu left open would take the next test's clicks and keys.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    shownEditor = nullptr;
    editor.reset();
    runMessagesFor (20);
}

juce::Point<int> ShownEditor::screenPointOf (juce::Point<float> designPoint) const
{
    const auto& content = editor->getContent();
    return content.localPointToGlobal (designPoint).roundToInt();
}

bool ShownEditor::moveMouseTo (const juce::String& controlName)
{
    const auto* control = editor->findControl (controlName);
    if (control == nullptr)
        return false;
    const auto centre = control->getScreenBounds().getCentre();
    return xdotool ({ "mousemove", juce::String (centre.x), juce::String (centre.y) });
}

} // namespace quorelle::test
