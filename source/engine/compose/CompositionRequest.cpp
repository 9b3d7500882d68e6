/*
 * Turns a session, intent and operation into a checked CompositionRequest.
 * prepareCompositionRequest first sets the request's kind flags, because checkRequest reads them.
 * checkRequest tests readiness, settings, channels, hidden and locked roles, the role to vary, the
 * scale and variate limits, in that order, and fills in the retained roles and the requested
 * scale. The family and mode are chosen next, and the plan is either kept from the current result
 * or built fresh from the planning helpers. Each require pairs a condition with the message for
 * its failure.
 */
#include "engine/compose/CompositionRequest.h"

#include "engine/support/Checks.h"
#include "engine/compose/CompositionPlanning.h"
#include "engine/compose/Families.h"
#include "engine/compose/ScaleTables.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr int lastMidiChannel = 16;
constexpr double confirmedTonicLevel = 0.6;

const char* const notReadyMessage = "Confirm source availability, centre, BPM and alignment before generating.";
const char* const invalidSettingsMessage = "Invalid composition settings.";
const char* const melodicChannelMessage = "Choose melodic MIDI channels 1-9 or 11-16.";
const char* const sharedChannelMessage = "Each role needs its own MIDI channel.";
const char* const hiddenLockedMessage = "Unlock hidden roles before reducing the voice count.";
const char* const noSuchRoleMessage = "Choose an existing role to vary.";
const char* const lockedRoleMessage = "Unlock this role before varying it.";
const char* const noDeviationMessage = "Increase Deviation to create a different version of this role.";
const char* const allLockedMessage = "All roles are locked. Unlock one to explore another idea.";
const char* const unsupportedScaleMessage = "Unsupported generation scale.";
const char* const unconfirmedTonicMessage = "Confirm the tonic in Advanced before forcing a scale.";
const char* const lockedOffScaleMessage =
    "A locked role conflicts with the selected scale. Unlock it or choose Auto; locked MIDI was preserved.";
const char* const variateVoicesMessage = "Variate keeps the voice architecture. Use Generate to change voice count.";
const char* const noDimensionMessage = "Select at least one variation dimension.";

// Channels 1..16 except the drum channel.
bool isMelodicChannel (int channel) noexcept
{
    return channel >= 1 && channel <= lastMidiChannel && channel != drumChannel;
}

int rolesOf (const Composition& composition) noexcept
{
    return std::clamp (composition.voiceCount, 0, roleCount);
}

// Everything but the voice count that shapes a result; deviation, identity,
// dimensions, expression, loop flag and mood blend do not count.
bool sameShapingSettings (const Intent& a, const Intent& b) noexcept
{
    return a.mode == b.mode && a.mood == b.mood && a.density == b.density && a.groove == b.groove &&
           a.channels == b.channels && a.scale == b.scale && a.ensembleLogic == b.ensembleLogic &&
           a.rhythmFeel == b.rhythmFeel && a.tension == b.tension && a.motion == b.motion;
}

void checkRequest (const SessionState& session, const Intent& intent, Operation operation, CompositionRequest& request)
{
    const auto& analysis = session.analysis;
    const auto& current = session.composition;
    const bool hasResult = session.hasResult;

    require (session.sourcesAvailable && analysis.tonic >= 0 && analysis.length > 0 && ! analysis.tempoConflict,
             notReadyMessage);
    // Casting to unsigned rejects negative modes and modes past the count in one comparison.
    require (intent.voices >= 1 && intent.voices <= roleCount &&
                 static_cast<unsigned> (intent.mode) < static_cast<unsigned> (CreateMode::count),
             invalidSettingsMessage);
    // Every entry of the channel array must be melodic, but only the first `voices` entries must
    // differ from each other.
    for (const auto channel : intent.channels)
        require (isMelodicChannel (channel), melodicChannelMessage);
    for (int j = 1; j < intent.voices; ++j)
        for (int i = 0; i < j; ++i)
            require (intent.channels[static_cast<std::size_t> (i)] != intent.channels[static_cast<std::size_t> (j)],
                     sharedChannelMessage);

    // Shrinking the voice count would hide roles from `voices` onward, so none of them may be
    // locked.
    if (hasResult && intent.voices < current.voiceCount)
        for (int j = intent.voices; j < rolesOf (current); ++j)
            require (! current.roles[static_cast<std::size_t> (j)].locked, hiddenLockedMessage);

    if (request.roleRequest)
    {
        // Varying one role needs Variate on an existing result, with the role below both the
        // current and the requested voice count.
        require (operation == Operation::Variate && hasResult && request.roleIndex < current.voiceCount &&
                     request.roleIndex < intent.voices,
                 noSuchRoleMessage);
        require (! current.roles[static_cast<std::size_t> (request.roleIndex)].locked, lockedRoleMessage);
        require (intent.distance > 0.0f, noDeviationMessage);
    }

    // Without a result nothing is retained. With one, locked roles are retained, and for a
    // single-role request so is every other role.
    for (int j = 0; j < roleCount; ++j)
        request.retained[static_cast<std::size_t> (j)] =
            hasResult &&
            (current.roles[static_cast<std::size_t> (j)].locked || (request.roleRequest && j != request.roleIndex));
    // At least one of the requested voices must be free: with 3 voices and roles 0 and 1 retained,
    // 2 < 3 passes.
    require (std::count (request.retained.begin(), request.retained.begin() + intent.voices, true) < intent.voices,
             allLockedMessage);

    // Variate on a result keeps the scale of the current plan and ignores the intent's scale.
    request.requestedScale = request.variateWithResult ? current.plan.scale : intent.scale;
    require (static_cast<unsigned> (request.requestedScale) < static_cast<unsigned> (Scale::count),
             unsupportedScaleMessage);

    // A forced scale needs a confirmed tonic (0.6) or an override, and every note of each retained
    // role must be a scale tone relative to the analysed tonic.
    if (request.requestedScale >= 1)
    {
        require (analysis.tonicConfidence >= confirmedTonicLevel || session.tonicOverride >= 0,
                 unconfirmedTonicMessage);
        if (hasResult)
            for (int j = 0; j < rolesOf (current); ++j)
            {
                if (! request.retained[static_cast<std::size_t> (j)])
                    continue;
                for (const auto& note : current.roles[static_cast<std::size_t> (j)].notes)
                {
                    const int interval = ((note.pitch % 12 - analysis.tonic) % 12 + 12) % 12;
                    require (isScaleTone (interval, request.requestedScale), lockedOffScaleMessage);
                }
            }
    }

    // The anchor is kept only for Generate on an existing result when the voice count changes and
    // every other shaping setting equals the session's current intent.
    request.retainAnchor = operation == Operation::Generate && hasResult && current.voiceCount != intent.voices &&
                           sameShapingSettings (session.intent, intent);

    if (request.variateWithResult)
    {
        // Variate keeps the existing voice architecture and needs at least one dimension switched
        // on.
        require (current.voiceCount == intent.voices, variateVoicesMessage);
        require (std::any_of (intent.dimensions.begin(), intent.dimensions.end(), [] (bool on) { return on; }),
                 noDimensionMessage);
    }
}

CompositionPlan freshPlan (const SessionState& session, const Intent& intent, const CompositionRequest& request)
{
    const auto& analysis = session.analysis;
    const auto& family = familyTraits (request.family);
    CompositionPlan plan;
    // Logic, feel, tension and motion are clamped into range, so out-of-range intent values cannot
    // reach the plan.
    plan.ensembleLogic = std::clamp (intent.ensembleLogic, 0, EnsembleLogic::count - 1);
    plan.rhythmFeel = std::clamp (intent.rhythmFeel, 0, RhythmFeel::count - 1);
    // plan.scale records the request as given, while effectiveScale holds the scale actually
    // enforced, which may be 0 under Auto.
    plan.scale = intent.scale;
    plan.effectiveScale = effectiveScaleFor (analysis, request.requestedScale);
    plan.tension = std::clamp (intent.tension, 0.0f, 1.0f);
    plan.motion = std::clamp (intent.motion, 0.0f, 1.0f);
    plan.rhythmPeriod = planRhythmPeriod (analysis, request.family, plan.rhythmFeel);
    // A phrase is the family's bar count times the bar, capped at canonicalRegionTicks.
    plan.phraseTicks = std::min (family.phraseBars * request.barTicks, canonicalRegionTicks);
    plan.registerBase = planRegisterBase (analysis, request.family, moodShiftSemitones (intent.mood, intent.moodBlend));
    plan.gatePermille = family.gatePermille;
    plan.channels = intent.channels;
    plan.effectiveMode = request.effectiveArchitecture;
    // rationaleText receives the plan as filled so far; the motif, rhythm, phrases and tensions
    // are set after this call.
    plan.rationale = rationaleText (request.mode, request.effectiveArchitecture, plan);
    plan.motif = planMotif (analysis, request.family, plan.effectiveScale, intent.identity, request.openFifths);
    // Rhythm step k sits at k periods, so a period of 240 gives 0, 240, 480 and so on.
    for (std::size_t k = 0; k < plan.rhythm.size(); ++k)
        plan.rhythm[k] = static_cast<std::int64_t> (k) * plan.rhythmPeriod;
    plan.phrases = planPhrases (analysis, plan.phraseTicks);
    plan.tensions = planTensions (plan.phrases, plan.phraseTicks, request.barTicks);
    return plan;
}
} // namespace

CompositionRequest prepareCompositionRequest (const SessionState& session, const Intent& intent, Operation operation,
                                              int roleIndex)
{
    const auto& analysis = session.analysis;
    const auto& current = session.composition;

    CompositionRequest request;
    request.roleIndex = roleIndex;
    request.roleRequest = roleIndex >= 0;
    request.variateWithResult = operation == Operation::Variate && session.hasResult;
    // The flags set above must be in place first, since checkRequest reads roleRequest and
    // variateWithResult.
    checkRequest (session, intent, operation, request);

    request.barTicks = composerBarTicks (analysis);

    // Variate on a result keeps the current mode and family. Otherwise the intent's mode is used,
    // and the family is kept when the anchor is retained, else chosen from the session seed.
    if (request.variateWithResult)
    {
        request.mode = current.mode;
        request.family = current.family;
    }
    else
    {
        request.mode = intent.mode;
        request.family = request.retainAnchor ? current.family : familyForSeed (session.seed);
    }
    // Modes from Arp through Line are used as they are; any other mode takes the analysis'
    // architecture.
    request.effectiveArchitecture =
        request.mode >= CreateMode::Arp && request.mode <= CreateMode::Line ? request.mode : analysis.architecture;

    const bool keepsPlan = request.variateWithResult || request.retainAnchor;
    // Open fifths are judged against the scale of whichever plan will actually be used.
    request.openFifths = usesOpenFifths (analysis, keepsPlan ? current.plan.scale : intent.scale);
    if (keepsPlan)
    {
        // A kept plan is copied whole; a retained anchor replaces only its rationale.
        request.plan = current.plan;
        if (request.retainAnchor)
            request.plan.rationale = retainedAnchorRationale;
    }
    else
    {
        request.plan = freshPlan (session, intent, request);
    }

    // Role names and descriptions follow the effective architecture and the ensemble logic of the
    // final plan.
    request.roleNames = roleNames (request.effectiveArchitecture, request.plan.ensembleLogic);
    request.roleDescriptions = roleDescriptions (request.effectiveArchitecture, request.plan.ensembleLogic);
    return request;
}

} // namespace quorelle
