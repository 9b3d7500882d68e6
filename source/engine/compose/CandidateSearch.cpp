/*
 * Runs the composer's search. For each attempt it builds a full candidate from a seeded generator,
 * skips incomplete ones, and measures and scores the rest, keeping the best. Within an attempt,
 * retained roles are copied from the session's composition first. The other roles are then written
 * in index order, and the CollisionIndex is refreshed after each one so that later roles collide
 * against it. A role request also checks distinctness and adds a variation penalty, measured
 * against a history gathered once. A New Idea must differ from the current and recent
 * compositions.
 */
#include "engine/compose/CandidateSearch.h"

#include "engine/compose/AttemptGrid.h"
#include "engine/compose/AttemptRandom.h"
#include "engine/compose/CandidateScore.h"
#include "engine/compose/CollisionScore.h"
#include "engine/compose/CompositionId.h"
#include "engine/compose/CompositionMeasures.h"
#include "engine/compose/IdeaComparison.h"
#include "engine/compose/RoleProfile.h"
#include "engine/compose/RoleVariation.h"
#include "engine/compose/StepPlacer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>

namespace quorelle
{
namespace
{
constexpr std::size_t recentIdeasCompared = 4;

const char* const clashingChannelMessage =
    "A locked role uses the requested MIDI channel. Choose distinct channels in Options.";
const char* const noVariationMessage =
    "No distinct, compatible role variation found. Try more Deviation or another Variation Dimension.";
const char* const noCompositionMessage = "No feasible joint composition. Reduce voices or adjust source/locks.";

bool isRetained (const CompositionRequest& request, int role)
{
    // Role 0 also counts as retained when the request keeps the anchor.
    return request.retained[static_cast<std::size_t> (role)] || (role == 0 && request.retainAnchor);
}

// Every role in use sounds, and the whole stays within the note budget.
bool isComplete (const Composition& candidate)
{
    // Only the first voiceCount roles count. An empty one rejects the candidate before the total
    // is compared with maxCandidateNotes.
    std::size_t total = 0;
    for (int r = 0; r < candidate.voiceCount; ++r)
    {
        const auto& notes = candidate.roles[static_cast<std::size_t> (r)].notes;
        if (notes.empty())
            return false;
        total += notes.size();
    }
    return total <= maxCandidateNotes;
}

// What a role request compares every varied role with, gathered once.
struct RoleRequestHistory
{
    // The role's profile as it stands in the session's composition, which the penalty is measured
    // against.
    RoleProfile base;
    // The role's earlier versions; the varied role has to be distinct from each of them.
    std::vector<const Role*> versions;
};

// The penalty of a varied role, or nothing when it repeats an earlier version
// or breaks the profile limits.
std::optional<double> rolePenalty (const Composition& candidate, int role, const RoleRequestHistory& history,
                                   const SessionState& session)
{
    const auto& notes = candidate.roles[static_cast<std::size_t> (role)].notes;
    // A repeat disqualifies the candidate outright instead of lowering its score.
    for (const auto* version : history.versions)
        if (! isDistinctVersion (notes, version->notes))
            return std::nullopt;
    // The penalty also weighs the candidate's sourceFit against the current composition's.
    return variationPenalty (roleProfile (candidate, role, session), history.base,
                             candidate.metrics[Measure::sourceFit], session.composition.metrics[Measure::sourceFit]);
}
} // namespace

AttemptCandidate composeAttempt (const SessionState& session, const Intent& intent, const CompositionRequest& request,
                                 int attempt, const CancelTest& isCancelled)
{
    const auto& analysis = session.analysis;
    AttemptCandidate result;
    auto& candidate = result.candidate;
    candidate.seed = session.seed;
    candidate.voiceCount = intent.voices;
    candidate.sourceHash = analysis.hash;
    candidate.length = analysis.length;
    candidate.family = request.family;
    candidate.mode = request.mode;
    candidate.plan = request.plan;
    candidate.roleDescriptions = request.roleDescriptions;

    // Retained roles are copied before the channel check, because a retained role's first note
    // sets its channel in the plan.
    for (int j = 0; j < intent.voices; ++j)
    {
        if (! isRetained (request, j))
            continue;
        const auto slot = static_cast<std::size_t> (j);
        candidate.roles[slot] = session.composition.roles[slot];
        if (! candidate.roles[slot].notes.empty())
            candidate.plan.channels[slot] = candidate.roles[slot].notes.front().channel;
    }
    // Checks every pair of roles in use. With 3 voices that is (0,1), (0,2) and (1,2).
    for (int j = 1; j < intent.voices; ++j)
        for (int i = 0; i < j; ++i)
            require (candidate.plan.channels[static_cast<std::size_t> (i)] !=
                         candidate.plan.channels[static_cast<std::size_t> (j)],
                     clashingChannelMessage);

    // The seed depends only on the session seed and the attempt, so any single attempt can be
    // rebuilt on its own.
    AttemptRandom random (attemptSeed (session.seed, attempt));
    const auto grid = attemptGrid (request, intent, attempt);
    const AttemptInputs inputs { session, intent, request, grid, isCancelled };
    // Built after the retained roles are copied, so new roles are scored against them.
    CollisionIndex index (candidate, session);
    for (int j = 0; j < intent.voices; ++j)
    {
        if (isRetained (request, j))
            continue;
        // A Variate on an existing result varies the role note by note; otherwise the role is
        // placed afresh.
        if (request.variateWithResult)
            varyRole (candidate, j, inputs, random, index);
        else
            placeRole (candidate, j, inputs, random, index);
        // Without this refresh, later roles would not see this role's new notes.
        index.refreshRole (candidate, j);
    }
    // Read after every role is written, so the count covers the whole attempt.
    result.draws = random.draws();
    return result;
}

Composition composeEnsemble (const SessionState& session, const Intent& intent, Operation operation,
                             const CancelTest& isCancelled, int roleIndex)
{
    const auto request = prepareCompositionRequest (session, intent, operation, roleIndex);

    RoleRequestHistory history;
    // Gathered once, since every attempt is compared against the same base and versions.
    if (request.roleRequest)
    {
        history.base = roleProfile (session.composition, roleIndex, session);
        history.versions = earlierVersions (session, intent, roleIndex);
    }

    CandidateSelection selection;
    for (int attempt = 0; attempt < attemptCount; ++attempt)
    {
        throwIfCancelled (isCancelled);
        auto candidate = composeAttempt (session, intent, request, attempt, isCancelled).candidate;
        // Incomplete candidates are skipped before any measuring.
        if (! isComplete (candidate))
            continue;
        // Stored on the candidate because rolePenalty reads its sourceFit.
        candidate.metrics = measureComposition (candidate, session);

        double penalty = 0.0;
        if (request.roleRequest)
        {
            const auto rolePenaltyOrNone = rolePenalty (candidate, roleIndex, history, session);
            if (! rolePenaltyOrNone)
                continue;
            penalty = *rolePenaltyOrNone;
        }
        const double score =
            candidateScore (candidate.metrics, candidate.plan.ensembleLogic, request.effectiveArchitecture, penalty);
        selection.offer (score, std::move (candidate));
    }

    // Reached when every attempt was incomplete or rejected by the role check.
    if (! selection.found())
        throw std::runtime_error (request.roleRequest ? noVariationMessage : noCompositionMessage);

    auto result = selection.take();
    // The distinctness check runs only for a New Idea on an existing result. It compares against
    // the current composition, then up to four saved candidates, newest first. With two saved,
    // both are compared.
    if (operation == Operation::NewIdea && session.hasResult)
    {
        requireDistinctIdea (result, session.composition);
        const auto& saved = session.candidates;
        const auto compared = std::min (saved.size(), recentIdeasCompared);
        for (std::size_t back = 1; back <= compared; ++back)
            requireDistinctIdea (result, saved[saved.size() - back]);
    }
    // The id is assigned last, and only to the chosen result.
    assignCompositionId (result, session);
    return result;
}

} // namespace quorelle
