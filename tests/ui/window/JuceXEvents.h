#pragma once

namespace quorelle::test
{

// Hands JUCE the X events Xlib has already read from the server but JUCE has
// not yet seen (message thread).
void handleQueuedXEvents();

} // namespace quorelle::test
