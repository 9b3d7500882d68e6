#include "session/SessionController.h"

#include "session/StoredEnvelope.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr std::uint64_t maxHistoryEstimateBytes = 64ull * 1024 * 1024;
constexpr std::size_t maxUndoSteps = 16;

// An audio source's length follows the analysis tempo map of the state it is in.
void fixAudioLengths (SessionState& state)
{
    for (auto& source : state.sources)
        if (source.kind == audioSourceKind && source.durationSeconds > 0.0)
            source.length =
                ticksAfterSeconds (source.durationSeconds, source.offset, state.analysis.tempoMap, state.analysis.bpm) -
                source.offset;
}

// What the new state and the undo entries really hold: every shared part once.
std::uint64_t heldEstimate (const StoredState& next, const std::deque<StoredState>& undo)
{
    std::vector<const void*> counted;
    std::uint64_t total = 0;
    const auto add = [&] (const StoredState& stored)
    {
        if (std::find (counted.begin(), counted.end(), stored.sources.get()) == counted.end())
        {
            counted.push_back (stored.sources.get());
            total += estimateSourcesSize (*stored.sources);
        }
        if (std::find (counted.begin(), counted.end(), stored.candidates.get()) == counted.end())
        {
            counted.push_back (stored.candidates.get());
            total += estimateCandidatesSize (*stored.candidates);
        }
    };
    add (next);
    for (const auto& entry : undo)
        add (entry);
    return total;
}

void trimUndo (const StoredState& next, std::deque<StoredState>& undo)
{
    while (undo.size() > maxUndoSteps || (! undo.empty() && heldEstimate (next, undo) > maxHistoryEstimateBytes))
        undo.pop_front();
}

int voicesOf (const SessionState& state)
{
    return std::clamp (state.composition.voiceCount, 0, roleCount);
}

// Bit k for role k: not muted, and either nothing is soloed or it is.
std::int32_t audibleRoleMask (const SessionState& state)
{
    const auto voices = voicesOf (state);
    const auto& roles = state.composition.roles;
    const bool anySolo =
        std::any_of (roles.begin(), roles.begin() + voices, [] (const Role& role) { return role.solo; });
    std::int32_t mask = 0;
    for (int k = 0; k < voices; ++k)
    {
        const auto& role = roles[static_cast<std::size_t> (k)];
        if (! role.muted && (! anySolo || role.solo))
            mask |= 1 << k;
    }
    return mask;
}

bool resultChanged (const SessionState& before, const SessionState& after)
{
    return before.hasResult != after.hasResult || (after.hasResult && before.composition.id != after.composition.id);
}
} // namespace

bool SessionController::isCommitStale() const
{
    return runningGeneration != generation.load() || threadShouldExit() || isRestoreAheadDropped();
}

bool SessionController::commit (SessionState next, const juce::String& statusText, bool pushUndo,
                                std::function<void()> onCommitted, SharedParts shared, bool commandFollows)
{
    if (isCommitStale())
        return false;
    fixAudioLengths (next);

    // Working copies: the real histories change only once the commit publishes.
    // Entries are immutable and shared, so these copies are a few pointers.
    auto undo = undoHistory;
    auto redo = redoHistory;
    if (pushUndo)
    {
        undo.push_back (committedState);
        redo.clear();
    }

    // A newer command or a cancel waits on none of the long steps: each is
    // tested inside (between deflate blocks) and after.
    const CancelTest isStale = [this] { return isCommitStale(); };
    const auto whole = std::make_shared<const SessionState> (std::move (next));
    auto stored = storeState (*whole, shared, true, isStale);
    if (isCommitStale())
        return false;
    trimUndo (stored, undo);
    auto envelope = writeStoredEnvelope (stored, undo, redo, isStale);
    if (isCommitStale())
        return false;

    std::array<juce::File, 4> files;
    if (whole->hasResult && ! refreshDragCache (*whole, files))
        return false;

    const std::lock_guard lock (mutex);
    if (isCommitStale())
        return false;

    const bool compositionChanged = resultChanged (*committedWhole, *whole);
    const bool sourcesChanged = committedWhole->analysis.hash != whole->analysis.hash;
    if (onCommitted)
        onCommitted();

    committedWhole = whole;
    committedState = std::move (stored);
    undoHistory = std::move (undo);
    redoHistory = std::move (redo);

    if (! whole->hasResult || exchange.previewRole.load() >= voicesOf (*whole))
        exchange.previewPlaying.store (false);
    if (compositionChanged)
        publishComposition (exchange, *whole);
    if (sourcesChanged)
        publishSourceAudio (exchange, *whole);
    exchange.roleMask.store (audibleRoleMask (*whole));

    savedEnvelope = std::move (envelope);
    committedGeneration.store (runningGeneration);
    viewState = whole;
    dragFiles = files;
    canUndo = ! undoHistory.empty();
    canRedo = ! redoHistory.empty();
    // A command still to run keeps the post's "Working..." until its own end.
    if (! commandFollows)
    {
        status = statusText;
        detail = {};
        busy = false;
        progress.store (1.0f);
    }
    ++revision;
    return true;
}

} // namespace quorelle
