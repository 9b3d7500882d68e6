#pragma once

#include <juce_core/juce_core.h>

namespace quorelle
{

// Refuses with "Cannot open source." anything that is not a regular file (a
// FIFO, a device such as /dev/zero, a folder, a socket) before it is opened:
// opening a FIFO blocks until a writer appears and a device never ends, so no
// cancellation could reach the read. Symbolic links to regular files pass.
void requireRegularFile (const juce::File& file);

} // namespace quorelle
