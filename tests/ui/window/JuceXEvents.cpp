// JUCE's own X connection, reached through the X headers JUCE includes when
// asked to; apart from the rest of the harness, whose headers would clash.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "JuceXEvents.h"

namespace quorelle::test
{

// JUCE reads X events when the connection's socket has data. Any request that
// waits for a reply outside that reading (the editor's timer asks the server
// where the mouse is 24 times a second) can take events off the socket into
// Xlib's queue, where they stay until more data arrives: a key sent by a test
// could wait there for good. A host's run loop wakes JUCE often enough not to
// notice; the tests hand such events to JUCE themselves.
void handleQueuedXEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (
            juce::X11Symbols::getInstance()->xConnectionNumber (display));
}

} // namespace quorelle::test
