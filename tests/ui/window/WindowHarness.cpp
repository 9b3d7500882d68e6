#include "WindowHarness.h"

#include "JuceXEvents.h"
#include "XServerRequests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace quorelle::test
{

bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    for (;;)
    {
        handleQueuedXEvents();
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

bool handlePostedMessages()
{
    // Messages are handled in the order they were posted.
    auto handled = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    if (runMessagesUntil ([handled] { return *handled; }))
        return true;
    ADD_FAILURE() << "the message loop never reached a message posted to it";
    return false;
}

// Counts its paints. Nothing covers it, so only the Expose events the harness
// sends it make it paint.
class MarkerWindow : public juce::Component
{
public:
    MarkerWindow()
    {
        setOpaque (true);
        setBounds (1919, 1279, 1, 1);
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        setVisible (true);
    }
    ~MarkerWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::black);
    }

    int paints = 0;
};

namespace
{

// The editor the test shows, if any (set and cleared by ShownEditor).
ShownEditor* shownEditor = nullptr;

std::uint64_t windowOf (const juce::ComponentPeer& peer)
{
    return static_cast<std::uint64_t> (reinterpret_cast<std::uintptr_t> (peer.getNativeHandle()));
}

juce::String describe (const juce::StringArray& arguments)
{
    return "xdotool " + arguments.joinIntoString (" ");
}

juce::ComponentPeer* editorPeer()
{
    return shownEditor != nullptr && shownEditor->editor != nullptr ? shownEditor->editor->getPeer() : nullptr;
}

// The window the user works in: an open box, menu or dialog, else the editor.
juce::ComponentPeer* workingPeer()
{
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (auto* peer = modal->getPeer())
            return peer;
    return editorPeer();
}

bool anyOfOurWindowsHasTheKeyboard()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        if (dynamic_cast<MarkerWindow*> (&peer->getComponent()) == nullptr && hasKeyboardFocus (windowOf (*peer)))
            return true;
    }
    return false;
}

bool focusPeer (juce::ComponentPeer& peer)
{
    const auto window = windowOf (peer);
    const auto name = peer.getComponent().getName();
    if (! runMessagesUntil ([window] { return isWindowViewable (window); }))
    {
        ADD_FAILURE() << "the window \"" << name << "\" was never mapped";
        return false;
    }
    if (! giveKeyboardFocus (window))
    {
        ADD_FAILURE() << "the window \"" << name << "\" did not take the keyboard focus";
        return false;
    }
    return true;
}

// Without a window manager nobody moves the keyboard focus: a box or menu
// takes it only if its window was mapped when JUCE asked, and a closed one
// leaves it on the screen's root. A window manager would focus the window a
// click lands in (the open box, menu or dialog, else the editor). Keys reach
// an open box or menu through any of our windows (JUCE passes them on to it),
// so they need only that one of ours holds the keyboard.
bool focusFor (const juce::String& action)
{
    auto* peer = workingPeer();
    if (peer == nullptr)
        return true;
    if (action == "click" || action == "mousedown")
        return hasKeyboardFocus (windowOf (*peer)) || focusPeer (*peer);
    if (action.startsWith ("key") || action == "type")
        return anyOfOurWindowsHasTheKeyboard() || focusPeer (*peer);
    return true;
}

// Waits until JUCE has handled every event the server sent it so far: an
// Expose sent to the marker window now is queued behind them, and the window
// repaints only once JUCE has handled it.
bool waitForHandledEvents (const juce::StringArray& arguments)
{
    auto* marker = shownEditor != nullptr ? shownEditor->marker.get() : nullptr;
    auto* peer = marker != nullptr ? marker->getPeer() : nullptr;
    if (peer == nullptr)
    {
        ADD_FAILURE() << "no marker window to tell when " << describe (arguments) << " was handled";
        return false;
    }
    const auto before = marker->paints;
    if (! sendExpose (windowOf (*peer), 1, 1) ||
        ! runMessagesUntil ([marker, before] { return marker->paints > before; }))
    {
        ADD_FAILURE() << "JUCE never handled the events of " << describe (arguments);
        return false;
    }
    return true;
}

bool runXdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << describe (arguments);
        return false;
    }
    if (! runMessagesUntil ([&child] { return ! child.isRunning(); }))
    {
        child.kill();
        ADD_FAILURE() << describe (arguments) << " never finished";
        return false;
    }
    if (const auto code = child.getExitCode(); code != 0)
    {
        ADD_FAILURE() << describe (arguments) << " failed (" << static_cast<int> (code)
                      << "): " << child.readAllProcessOutput();
        return false;
    }
    return true;
}

} // namespace

bool xdotool (const juce::StringArray& arguments)
{
    // xdotool ends only after the server has taken all it sent (its
    // connection's close waits for that), so the marker comes after it.
    return focusFor (arguments[0]) && runXdotool (arguments) && waitForHandledEvents (arguments);
}

juce::Component* waitForModal()
{
    juce::Component* modal = nullptr;
    const auto ready = runMessagesUntil (
        [&modal]
        {
            modal = juce::Component::getCurrentlyModalComponent();
            const auto* peer = modal != nullptr ? modal->getPeer() : nullptr;
            return peer != nullptr && isWindowViewable (windowOf (*peer));
        });
    if (ready)
        return modal;
    ADD_FAILURE() << (modal == nullptr ? "no box, menu or dialog opened" : "the open box was never mapped");
    return nullptr;
}

bool answerModal (const char* key)
{
    auto* modal = waitForModal();
    if (modal == nullptr)
        return false;
    const juce::Component::SafePointer<juce::Component> answered (modal);
    const auto name = modal->getName();
    if (! xdotool ({ "key", key }))
        return false;
    if (! runMessagesUntil ([&answered] { return answered == nullptr || ! answered->isCurrentlyModal (false); }))
    {
        ADD_FAILURE() << "\"" << name << "\" stayed open after " << key;
        return false;
    }
    return handlePostedMessages();
}

ShownEditor::ShownEditor (int storedWidth)
{
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0)
        << "a box or menu of an earlier test is still open";
    marker = std::make_unique<MarkerWindow>();
    EXPECT_TRUE (runMessagesUntil (
        [this]
        {
            auto* peer = marker->getPeer();
            return peer != nullptr && isWindowViewable (windowOf (*peer)) && marker->paints > 0;
        }))
        << "the marker window never showed";
    processor.settings.editorUserWidth.store (storedWidth);
    editor = std::make_unique<QuorelleEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    shownEditor = this;
    EXPECT_TRUE (runMessagesUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }))
        << "the editor never showed";
    EXPECT_TRUE (focusWindow()) << "the editor's window never took the keyboard";
    editor->grabKeyboardFocus();
}

bool ShownEditor::focusWindow()
{
    auto* peer = editor != nullptr ? editor->getPeer() : nullptr;
    if (peer == nullptr)
        return false;
    return hasKeyboardFocus (windowOf (*peer)) || focusPeer (*peer);
}

ShownEditor::~ShownEditor()
{
    // A box or menu left open would take the next test's clicks and keys: its
    // answer is handled and its window gone before the editor goes.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    handlePostedMessages();
    shownEditor = nullptr;
    editor.reset();
    marker.reset();
    handlePostedMessages();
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
