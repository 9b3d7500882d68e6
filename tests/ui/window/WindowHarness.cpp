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

bool xdotool (const juce::StringArray& arguments)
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

ShownEditor::ShownEditor (int storedWidth)
{
    processor.settings.editorUserWidth.store (storedWidth);
    editor = std::make_unique<QuorelleEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    runMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; });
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
    const auto window = static_cast<juce::uint64> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));
    xdotool ({ "windowfocus", "--sync", juce::String (window) });
    return runMessagesUntil ([peer] { return peer->isFocused(); }, 2000);
}

ShownEditor::~ShownEditor()
{
    // A box or menu left open would take the next test's clicks and keys.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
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
