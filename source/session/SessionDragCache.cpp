#include "session/SessionController.h"

namespace quorelle
{

// The MIDI drag cache of a committed result: the files for all roles and for
// each role, written before the commit publishes. The cache folder, its sweep
// and the files come with the MIDI exports; until then a result has no drag
// files, which the editor shows as nothing to drag.
bool SessionController::refreshDragCache (const SessionState& state, std::array<juce::File, 4>& files)
{
    juce::ignoreUnused (state);
    files = {};
    return ! isCommitStale();
}

} // namespace quorelle
