// Feeds arbitrary bytes to the envelope reader, as a host project may hold them.
// A refusal must carry one of the readers' messages; an accepted envelope must
// hold a session within the format's limits.

#include "SessionReaderMessages.h"
#include "session/SessionEnvelope.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkState (const quorelle::SessionState& state)
{
    check (state.sources.size() <= quorelle::maxSessionSources, "source limit");
    check (state.candidates.size() <= quorelle::maxSavedCandidates, "idea limit");
    check (state.selectedCandidate >= -1 && state.selectedCandidate < static_cast<int> (state.candidates.size()),
           "selection inside the ideas");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    try
    {
        const auto restored = quorelle::readSessionEnvelope (juce::MemoryBlock (data, size));
        checkState (restored.state);
        check (restored.undoHistory.size() <= quorelle::maxHistoryEntries, "undo limit");
        check (restored.redoHistory.size() <= quorelle::maxHistoryEntries, "redo limit");
        for (const auto& entry : restored.undoHistory)
            checkState (entry);
        for (const auto& entry : restored.redoHistory)
            checkState (entry);
    }
    catch (const std::runtime_error& error)
    {
        if (! quorelle::fuzz::isSessionReaderMessage (error.what()))
        {
            std::fprintf (stderr, "unlisted message: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
