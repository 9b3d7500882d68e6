#include "session/SessionController.h"

#include "session/SessionEnvelope.h"
#include "session/SourceAvailability.h"

namespace quorelle
{
namespace
{
const char* const restoredStatusText = "Session and bounded history restored.";
const char* const restoredWithMissingSourcesText = "SOURCE MISSING / CHANGED - saved MIDI kept. Relink in Sources.";

// History entries as stored states, oldest first. An entry shares its sources,
// analysis and ideas with the entry before it wherever they are the same, so a
// restored history holds each source's heavy data once, as the live one does.
std::deque<StoredState> storedHistory (std::vector<SessionState>& history)
{
    std::deque<StoredState> stored;
    for (auto& state : history)
    {
        const auto shared = stored.empty() ? SharedParts {} : sharedParts (stored.back(), shareSources | shareCandidates);
        // Encoded only if the envelope's walk over the history reaches it.
        stored.push_back (storeState (state, shared, false));
    }
    return stored;
}
} // namespace

std::uint64_t SessionController::restore (juce::MemoryBlock envelope, std::function<void()> done)
{
    return post (
        [this, envelope = std::move (envelope), done = std::move (done)] (std::uint64_t taskGeneration)
        {
            const auto isCancelled = cancelTestFor (taskGeneration);
            auto restored = readSessionEnvelope (envelope, isCancelled);

            std::vector<SessionState*> states { &restored.state };
            for (auto* history : { &restored.undoHistory, &restored.redoHistory })
                for (auto& state : *history)
                    states.push_back (&state);
            markSourceAvailability (states, isCancelled);

            if (! isNewest (taskGeneration))
                return;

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
                undoHistory = storedHistory (restored.undoHistory);
                redoHistory = storedHistory (restored.redoHistory);
                const auto restoredStatus = restored.state.sourcesAvailable ? restoredStatusText : restoredWithMissingSourcesText;
                const auto shared = undoHistory.empty() ? SharedParts {}
                                                        : sharedParts (undoHistory.back(), shareSources | shareCandidates);
                committed = commit (std::move (restored.state), restoredStatus, false, done, shared);
            }
            catch (...)
            {
                putBack();
                throw;
            }
            if (! committed)
                putBack();
        });
}

} // namespace quorelle
