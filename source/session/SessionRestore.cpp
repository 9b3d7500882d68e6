#include "session/SessionController.h"

#include "session/RestoredPreviews.h"
#include "session/SessionEnvelope.h"

namespace quorelle
{
namespace
{
const char* const restoredStatusText = "Session and bounded history restored.";
const char* const restoredWithMissingSourcesText = "SOURCE MISSING / CHANGED - saved MIDI kept. Relink in Sources.";

// History entries as stored states, oldest first, each with the previews of its
// audio sources. An entry shares its sources, analysis and ideas with the entry
// before it wherever they are the same, so a restored history holds each
// source's heavy data once, as the live one does; an entry read is let go once
// stored, so that its previews are held only where they are kept.
std::deque<StoredState> storedHistory (std::vector<SessionState>& history, const RestoredPreviews& previews)
{
    std::deque<StoredState> stored;
    for (auto& state : history)
    {
        previews.fill (state);
        const auto shared =
            stored.empty() ? SharedParts {} : sharedParts (stored.back(), shareSources | shareCandidates);
        // Encoded only if the envelope's walk over the history reaches it.
        stored.push_back (storeState (state, shared, false));
        state = {};
    }
    return stored;
}
} // namespace

std::uint64_t SessionController::restore (juce::MemoryBlock envelope, std::function<void()> done)
{
    auto request = std::make_shared<const RestoreRequest> (std::move (envelope), std::move (done));
    return post ([this, request] (std::uint64_t taskGeneration)
                 { restoreTask (taskGeneration, request->envelope, request->done, false); },
                 request);
}

bool SessionController::restoreTask (std::uint64_t taskGeneration, const juce::MemoryBlock& envelope,
                                     std::function<void()> onCommitted, bool commandFollows)
{
    // A pending restore run ahead of a command also ends once a newer host
    // state drops it.
    const CancelTest isCancelled = [this, taskGeneration, ahead = restoreAhead]
    { return ! isNewest (taskGeneration) || (ahead != nullptr && ahead->dropped.load()); };
    auto restored = readSessionEnvelope (envelope, isCancelled);

    std::vector<SessionState*> states { &restored.state };
    for (auto* history : { &restored.undoHistory, &restored.redoHistory })
        for (auto& state : *history)
            states.push_back (&state);
    // Checks every source and decodes the previews from the bytes checked.
    const RestoredPreviews previews (states, isCancelled);
    previews.fill (restored.state);

    if (isCancelled())
        return false;

    auto previousUndo = std::move (undoHistory);
    auto previousRedo = std::move (redoHistory);
    const auto putBack = [&]
    {
        undoHistory = std::move (previousUndo);
        redoHistory = std::move (previousRedo);
    };

    bool committed = false;
    try
    {
        undoHistory = storedHistory (restored.undoHistory, previews);
        redoHistory = storedHistory (restored.redoHistory, previews);
        const auto restoredStatus =
            restored.state.sourcesAvailable ? restoredStatusText : restoredWithMissingSourcesText;
        const auto shared =
            undoHistory.empty() ? SharedParts {} : sharedParts (undoHistory.back(), shareSources | shareCandidates);
        committed =
            commit (std::move (restored.state), restoredStatus, false, std::move (onCommitted), shared, commandFollows);
    }
    catch (...)
    {
        putBack();
        throw;
    }
    if (! committed)
        putBack();
    return committed;
}

} // namespace quorelle
