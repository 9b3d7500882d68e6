#include "session/SessionController.h"

#include "session/DragCache.h"

namespace quorelle
{

// The MIDI drag cache of a committed result: the files for all roles and for
// each role, kept in the private cache folder before the commit publishes, so
// that a drag into the host never waits for a write.
bool SessionController::refreshDragCache (const SessionState& state, std::array<juce::File, 4>& files)
{
    const auto refreshed = quorelle::refreshDragCache (state, [this] { return isCommitStale(); });
    if (! refreshed)
        return false;
    files = *refreshed;
    return true;
}

} // namespace quorelle
