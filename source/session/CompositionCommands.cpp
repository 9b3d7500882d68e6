/*
 * Each command posts a task that receives a task generation, builds the next session from a copy
 * of the committed one, checks its inputs with require, and commits only while isNewest still
 * holds for that generation, so a newer request makes an older task drop its result. Generation,
 * candidate selection, lock and mute toggles keep the committed candidate list in step with the
 * shown composition. Undo and redo move whole committed states between two histories, each capped
 * at maxHistoryEntries, and put both histories back when the commit fails or throws.
 */
#include "session/SessionController.h"

#include "session/SessionEnvelope.h"

namespace quorelle
{
namespace
{
const char* const noSuchRoleMessage = "Choose an existing role.";
const char* const noSuchCandidateMessage = "Candidate no longer exists.";
const char* const lockWithoutResultMessage = "Generate before locking a role.";
const char* const muteWithoutResultMessage = "Generate before auditioning a role.";
const char* const nothingToUndoMessage = "Nothing to undo.";
const char* const nothingToRedoMessage = "Nothing to redo.";

const char* const selectedStatus = "Saved composition selected; exact MIDI restored.";
const char* const lockedStatus = "Role lock updated.";
const char* const mixStatus = "Preview mix updated.";
const char* const undoneStatus = "Undo restored.";
const char* const redoneStatus = "Redo restored.";

// A role variation names the voice one-based, so role 0 gives "V1 variation ready…"; Generate
// breaks out of the switch to the joint-composition text.
juce::String generatedStatus (Operation operation, int role)
{
    if (role >= 0)
        return "V" + juce::String (role + 1) + " variation ready. Recall previous versions in Sources / Ideas.";
    switch (operation)
    {
        case Operation::Variate: return "Variation ready. Locked roles preserved.";
        case Operation::NewIdea: return "New phrase, rhythm and register architecture ready.";
        case Operation::Generate: break;
    }
    return "Joint composition ready. Preview or export MIDI.";
}

// False before any result, whatever the role, so every per-role command is refused until something
// has been generated.
bool isExistingRole (const SessionState& state, int role)
{
    return state.hasResult && role >= 0 && role < state.composition.voiceCount;
}

// The committed intent with only what a variation asks for taken from the request.
Intent withVariationOf (Intent base, const Intent& request)
{
    base.distance = request.distance;
    base.identity = request.identity;
    base.dimensions = request.dimensions;
    return base;
}
} // namespace

void SessionController::generate (const Intent& intent, Operation operation, int role)
{
    post ([this, intent, operation, role] (std::uint64_t taskGeneration)
          { generateTask (taskGeneration, intent, operation, role); });
}

// Works on a copy; the committed state is touched only through commit, and only by the newest
// task.
void SessionController::generateTask (std::uint64_t taskGeneration, const Intent& intent, Operation operation, int role)
{
    auto next = committedCopy();
    auto request = intent;
    // Varying one role keeps the committed intent apart from the variation fields, and pins voices
    // and channels to the current composition so the other roles still fit.
    if (role >= 0)
    {
        require (isExistingRole (next, role), noSuchRoleMessage);
        request = withVariationOf (next.intent, intent);
        request.voices = next.composition.voiceCount;
        request.channels = next.composition.plan.channels;
    }
    // The first Generate composes with the stored seed; every later Generate, and every Variate or
    // NewIdea, moves it on first, e.g. seed 7 is used once, then 8.
    if (operation != Operation::Generate || next.hasResult)
        ++next.seed;

    next.composition = engine.compose (next, request, operation, cancelTestFor (taskGeneration), role);
    next.hasResult = true;
    // Variate stores only the variation fields into the committed intent; the other operations
    // store the request itself, which for a role variation is already the merged intent.
    next.intent = operation == Operation::Variate ? withVariationOf (next.intent, intent) : request;
    next.candidates.push_back (next.composition);
    // Holds at most maxSavedCandidates, dropping the oldest, and the new composition is always the
    // one selected.
    if (next.candidates.size() > maxSavedCandidates)
        next.candidates.erase (next.candidates.begin());
    next.selectedCandidate = static_cast<int> (next.candidates.size()) - 1;
    // Only shareSources is passed here, whereas the commands below, which leave the candidate list
    // as it was, also pass shareCandidates.
    if (isNewest (taskGeneration))
        commit (std::move (next), generatedStatus (operation, role), true, {},
                sharedParts (committedState, shareSources));
}

void SessionController::selectCandidate (int index)
{
    post (
        [this, index] (std::uint64_t taskGeneration)
        {
            const auto& candidates = committedWhole->candidates;
            // Checked against the committed candidates before any copy is made; a negative index
            // is refused too.
            require (index >= 0 && static_cast<std::size_t> (index) < candidates.size(), noSuchCandidateMessage);
            auto next = committedCopy();
            next.composition = candidates[static_cast<std::size_t> (index)];
            next.selectedCandidate = index;
            next.hasResult = true;
            // The seed follows the chosen composition, so the next generation moves on from that
            // seed rather than from the latest one.
            next.seed = next.composition.seed;
            if (isNewest (taskGeneration))
                commit (std::move (next), selectedStatus, true, {},
                        sharedParts (committedState, shareSources | shareCandidates));
        });
}

void SessionController::toggleLock (int role)
{
    post (
        [this, role] (std::uint64_t taskGeneration)
        {
            require (isExistingRole (*committedWhole, role), lockWithoutResultMessage);
            auto next = committedCopy();
            auto& slot = next.composition.roles[static_cast<std::size_t> (role)];
            slot.locked = ! slot.locked;
            if (isNewest (taskGeneration))
                commit (std::move (next), lockedStatus, true, {},
                        sharedParts (committedState, shareSources | shareCandidates));
        });
}

void SessionController::toggleMute (int role, bool solo)
{
    post (
        [this, role, solo] (std::uint64_t taskGeneration)
        {
            require (isExistingRole (*committedWhole, role), muteWithoutResultMessage);
            auto next = committedCopy();
            auto& slot = next.composition.roles[static_cast<std::size_t> (role)];
            (solo ? slot.solo : slot.muted) = ! (solo ? slot.solo : slot.muted);
            if (isNewest (taskGeneration))
                commit (std::move (next), mixStatus, true, {},
                        sharedParts (committedState, shareSources | shareCandidates));
        });
}

void SessionController::undo (bool redo)
{
    post ([this, redo] (std::uint64_t taskGeneration) { undoTask (taskGeneration, redo); });
}

void SessionController::undoTask (std::uint64_t taskGeneration, bool redo)
{
    auto& source = redo ? redoHistory : undoHistory;
    auto& target = redo ? undoHistory : redoHistory;
    require (! source.empty(), redo ? nothingToRedoMessage : nothingToUndoMessage);
    // Copied before the newest check, so an empty history is refused even for a superseded task.
    const auto restored = source.back();
    if (! isNewest (taskGeneration))
        return;

    // Both histories are copied because the pop and push below change both before the commit is
    // known to succeed.
    const auto keptUndo = undoHistory;
    const auto keptRedo = redoHistory;
    const auto putBack = [&]
    {
        undoHistory = keptUndo;
        redoHistory = keptRedo;
    };
    source.pop_back();
    // The state being left goes onto the opposite history, so undo then redo comes back to it.
    target.push_back (committedState);
    if (target.size() > maxHistoryEntries)
        target.pop_front();
    try
    {
        // The entry is the very state that was committed: its parts and its
        // encoding are kept as they are.
        if (! commit (assembleState (restored), redo ? redoneStatus : undoneStatus, false, {},
                      sharedParts (restored, shareEverything)))
            putBack();
    }
    catch (...)
    {
        // The histories are restored before the failure goes on to the caller.
        putBack();
        throw;
    }
}

} // namespace quorelle
