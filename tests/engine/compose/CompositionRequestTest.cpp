/*
 * Tests prepareCompositionRequest and the planning helpers it uses. The checks come first, run in
 * a fixed order, and each reports its own user-facing message. Next come the flags that mark
 * retained roles, role requests and a retained anchor. Last come the plan values derived from seed
 * family, feel, mood, scale, figure and bar grid. The Request fixture bundles a session, intent,
 * operation and role, and failureOf reads the failure text of one prepare call, which is empty
 * when it succeeds.
 */
#include "engine/compose/CompositionRequest.h"
#include "engine/compose/CompositionPlanning.h"
#include "support/FailureText.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// A default request is a Generate over a ready session built from TrackDnaBuilder, with role -1
// meaning no particular role is asked for.
struct Request
{
    SessionState session = test::sessionWith (TrackDnaBuilder().build());
    Intent intent;
    Operation operation = Operation::Generate;
    int role = -1;

    CompositionRequest prepare() const { return prepareCompositionRequest (session, intent, operation, role); }

    // A current result of `voices` roles, one C note each, made with the session's intent.
    Request& withResult (int voices)
    {
        session.hasResult = true;
        session.composition.voiceCount = voices;
        // Fills all roleCount roles, not only the first `voices` ones, so that hidden roles beyond
        // the voice count exist for the hidden-lock and retained-role checks.
        for (int r = 0; r < roleCount; ++r)
            session.composition.roles[static_cast<std::size_t> (r)].notes = { note (0, 960, 60, 90, r + 1) };
        // Setting the voice count in both the session's intent and the request's intent makes the
        // result look made with the current intent. The anchor tests start from this equality.
        session.intent.voices = voices;
        intent.voices = voices;
        return *this;
    }

    Request& lock (int r)
    {
        session.composition.roles[static_cast<std::size_t> (r)].locked = true;
        return *this;
    }
};

// Runs prepare and returns its failure text, so each check case compares one string.
std::string failureOf (const Request& r)
{
    return test::failureText ([&r] { r.prepare(); });
}

const std::string passes; // no failure
// These messages are compared verbatim, so any change to the wording in the request code must be
// matched here.
const std::string notReady = "Confirm source availability, centre, BPM and alignment before generating.";
const std::string invalidSettings = "Invalid composition settings.";
const std::string melodicChannels = "Choose melodic MIDI channels 1-9 or 11-16.";
const std::string ownChannel = "Each role needs its own MIDI channel.";
const std::string hiddenLocked = "Unlock hidden roles before reducing the voice count.";
const std::string noSuchRole = "Choose an existing role to vary.";
const std::string lockedRole = "Unlock this role before varying it.";
const std::string noDeviation = "Increase Deviation to create a different version of this role.";
const std::string allLocked = "All roles are locked. Unlock one to explore another idea.";
const std::string unsupportedScale = "Unsupported generation scale.";
const std::string unconfirmedTonic = "Confirm the tonic in Advanced before forcing a scale.";
const std::string lockedOffScale =
    "A locked role conflicts with the selected scale. Unlock it or choose Auto; locked MIDI was preserved.";
const std::string variateVoices = "Variate keeps the voice architecture. Use Generate to change voice count.";
const std::string noDimension = "Select at least one variation dimension.";

// One check case: a label, a change applied to a fresh default Request, and the message expected
// from the first check that fails.
struct CheckCase
{
    const char* what;
    std::function<void (Request&)> arrange;
    std::string expected;
};

// Cases are grouped in the order the checks run. Cases that break two rules at once pin which
// check wins.
const CheckCase checkCases[] = {
    { "a ready session passes", [] (Request&) {}, passes },
    // 1: readiness, before everything else
    { "unavailable sources", [] (Request& r) { r.session.sourcesAvailable = false; }, notReady },
    { "no confirmed tonic", [] (Request& r) { r.session.analysis.tonic = -1; }, notReady },
    { "empty region", [] (Request& r) { r.session.analysis.length = 0; }, notReady },
    { "tempo conflict", [] (Request& r) { r.session.analysis.tempoConflict = true; }, notReady },
    { "readiness before settings",
      [] (Request& r)
      {
          // This case breaks voices and channels too, but the missing tonic must be reported
          // first.
          r.session.analysis.tonic = -1;
          r.intent.voices = 0;
          r.intent.channels = { 10, 10, 10 };
      },
      notReady },
    // 2: voices and mode
    { "no voices", [] (Request& r) { r.intent.voices = 0; }, invalidSettings },
    { "four voices", [] (Request& r) { r.intent.voices = 4; }, invalidSettings },
    { "negative mode", [] (Request& r) { r.intent.mode = -1; }, invalidSettings },
    { "mode past Line", [] (Request& r) { r.intent.mode = 4; }, invalidSettings },
    { "settings before channels",
      [] (Request& r)
      {
          // Mode 7 is invalid and channel 10 is not melodic. Only the settings message may appear.
          r.intent.mode = 7;
          r.intent.channels = { 10, 2, 3 };
      },
      invalidSettings },
    // 3: all three channels, whatever the voice count
    { "drum channel on an unused role",
      [] (Request& r) {
          // Channel 10 is refused even on a role the voice count does not use, because every
          // channel is checked.
          r.intent.channels = { 1, 2, 10 };
      },
      melodicChannels },
    { "channel 0",
      [] (Request& r) {
          r.intent.channels = { 0, 2, 3 };
      },
      melodicChannels },
    { "channel 17",
      [] (Request& r) {
          r.intent.channels = { 1, 17, 3 };
      },
      melodicChannels },
    { "channels 9 and 11 are melodic",
      [] (Request& r) {
          // Channels 9 and 11 sit on either side of the refused 10 and are both accepted.
          r.intent.channels = { 9, 11, 16 };
      },
      passes },
    { "melodic before distinct",
      [] (Request& r) {
          // All three channels are the same and all are 10. The melodic check runs before the
          // distinctness check.
          r.intent.channels = { 10, 10, 10 };
      },
      melodicChannels },
    // 4: distinct channels among the roles in use only
    { "shared channel beyond one voice is fine",
      [] (Request& r) {
          // Passes under the default voice count, because distinct channels are only required
          // among roles in use.
          r.intent.channels = { 1, 1, 2 };
      },
      passes },
    { "shared channel with two voices",
      [] (Request& r)
      {
          r.intent.voices = 2;
          r.intent.channels = { 1, 1, 2 };
      },
      ownChannel },
    { "V3 shares V1's channel",
      [] (Request& r)
      {
          r.intent.voices = 3;
          r.intent.channels = { 4, 2, 4 };
      },
      ownChannel },
    { "V3's channel is not compared with two voices",
      [] (Request& r)
      {
          r.intent.voices = 2;
          r.intent.channels = { 4, 2, 4 };
      },
      passes },
    // 5: hidden locked roles
    { "reducing past a locked role",
      [] (Request& r)
      {
          // A three-voice result with role 2 locked, asked to drop to two voices, which would hide
          // the locked role.
          r.withResult (3).lock (2);
          r.intent.voices = 2;
      },
      hiddenLocked },
    { "reducing past unlocked roles",
      [] (Request& r)
      {
          r.withResult (3).lock (0);
          r.intent.voices = 2;
      },
      passes },
    { "hidden locks before the role request",
      [] (Request& r)
      {
          // A role request with Generate would fail on its own, but the hidden-lock check runs
          // first.
          r.withResult (3).lock (2);
          r.intent.voices = 2;
          r.operation = Operation::Generate;
          r.role = 0;
      },
      hiddenLocked },
    // 6: role requests
    { "role request with Generate",
      [] (Request& r)
      {
          // Only Variate takes a role. Generate or NewIdea with a role index is refused even when
          // the role exists.
          r.withResult (2);
          r.role = 1;
      },
      noSuchRole },
    { "role request with New Idea",
      [] (Request& r)
      {
          r.withResult (2);
          r.operation = Operation::NewIdea;
          r.role = 0;
      },
      noSuchRole },
    { "role request without a result",
      [] (Request& r)
      {
          r.operation = Operation::Variate;
          r.role = 0;
      },
      noSuchRole },
    { "role beyond the result",
      [] (Request& r)
      {
          r.withResult (2);
          r.operation = Operation::Variate;
          r.role = 2;
      },
      noSuchRole },
    { "role beyond the intent",
      [] (Request& r)
      {
          // Role 1 exists in the result, but the intent's single voice does not cover it.
          r.withResult (2);
          r.intent.voices = 1;
          r.operation = Operation::Variate;
          r.role = 1;
      },
      noSuchRole },
    { "locked role",
      [] (Request& r)
      {
          // The role is locked and the deviation is zero. The lock is reported before the
          // deviation.
          r.withResult (2).lock (1);
          r.operation = Operation::Variate;
          r.role = 1;
          r.intent.distance = 0.0f;
      },
      lockedRole },
    { "no deviation",
      [] (Request& r)
      {
          r.withResult (2);
          r.operation = Operation::Variate;
          r.role = 1;
          r.intent.distance = 0.0f;
      },
      noDeviation },
    { "valid role request",
      [] (Request& r)
      {
          // A lock on another role does not stop varying role 1.
          r.withResult (2).lock (0);
          r.operation = Operation::Variate;
          r.role = 1;
      },
      passes },
    // 7: all roles retained
    { "the only role locked", [] (Request& r) { r.withResult (1).lock (0); }, allLocked },
    { "both roles locked", [] (Request& r) { r.withResult (2).lock (0).lock (1); }, allLocked },
    { "locks without a result count for nothing",
      [] (Request& r)
      {
          // A lock only counts while there is a result.
          r.withResult (1).lock (0);
          r.session.hasResult = false;
      },
      passes },
    { "a locked role beyond the voices does not count",
      [] (Request& r)
      {
          // The locked role lies beyond the result's voice count, so not all roles in use are
          // locked.
          r.withResult (1).lock (1);
          r.session.composition.voiceCount = 1;
      },
      passes },
    // 8: scale range, from the result for a variate
    { "scale 10", [] (Request& r) { r.intent.scale = 10; }, unsupportedScale },
    { "negative scale", [] (Request& r) { r.intent.scale = -1; }, unsupportedScale },
    { "variate reads the result's scale",
      [] (Request& r)
      {
          // A Variate over a result reads the scale from the result's plan. The out-of-range
          // intent scale is then never checked.
          r.withResult (1);
          r.operation = Operation::Variate;
          r.intent.scale = 10;
      },
      passes },
    { "variate refuses the result's bad scale",
      [] (Request& r)
      {
          r.withResult (1);
          r.operation = Operation::Variate;
          // 12 is beyond the supported scale range, so the result's own plan is refused.
          r.session.composition.plan.scale = 12;
      },
      unsupportedScale },
    // 9: a forced scale needs a confirmed centre and scale-true locked roles
    { "forced scale at confidence 0.59",
      [] (Request& r)
      {
          // A forced scale needs a tonic confidence of at least 0.6. At 0.59 it is refused.
          r.session.analysis.tonicConfidence = 0.59;
          r.intent.scale = Scale::Major;
      },
      unconfirmedTonic },
    { "forced scale at confidence 0.6",
      [] (Request& r)
      {
          r.session.analysis.tonicConfidence = 0.6;
          r.intent.scale = Scale::Major;
      },
      passes },
    { "forced scale with a tonic override",
      [] (Request& r)
      {
          r.session.analysis.tonicConfidence = 0.2;
          // A tonic override allows a forced scale whatever the detected confidence.
          r.session.tonicOverride = 0;
          r.intent.scale = Scale::Major;
      },
      passes },
    { "a locked role off the scale",
      [] (Request& r)
      {
          r.withResult (2).lock (0);
          r.session.composition.roles[0].notes.push_back (note (960, 1920, 61)); // C# in C major
          r.intent.scale = Scale::Major;
      },
      lockedOffScale },
    { "an unlocked role off the scale",
      [] (Request& r)
      {
          r.withResult (2).lock (0);
          // Only locked roles are held to a forced scale, so an unlocked role with C# passes.
          r.session.composition.roles[1].notes.push_back (note (960, 1920, 61));
          r.intent.scale = Scale::Major;
      },
      passes },
    { "the kept role of a role request off the scale",
      [] (Request& r)
      {
          // Varying role 0 keeps role 1 unchanged, so role 1 is checked against the result's Major
          // plan as if locked.
          r.withResult (2);
          r.session.composition.plan.scale = Scale::Major;
          r.session.composition.roles[1].notes.push_back (note (960, 1920, 66)); // F# in C major
          r.operation = Operation::Variate;
          r.role = 0;
      },
      lockedOffScale },
    { "the tonic decides what is off the scale",
      [] (Request& r)
      {
          r.withResult (2).lock (0);
          // With tonic 1, C# is the tonic of the forced Major scale and fits.
          r.session.analysis.tonic = 1; // C# major holds C# but not C
          r.session.composition.roles[0].notes = { note (0, 960, 61) };
          r.intent.scale = Scale::Major;
      },
      passes },
    // 11: variate keeps the voices and needs a dimension
    { "variate with another voice count",
      [] (Request& r)
      {
          // The voice-count change is reported before the missing dimensions, though both are
          // wrong here.
          r.withResult (2);
          r.intent.voices = 3;
          r.operation = Operation::Variate;
          r.intent.dimensions = { false, false, false, false };
      },
      variateVoices },
    { "variate without dimensions",
      [] (Request& r)
      {
          r.withResult (2);
          r.operation = Operation::Variate;
          r.intent.dimensions = { false, false, false, false };
      },
      noDimension },
    { "generate without dimensions",
      [] (Request& r)
      {
          // Generate does not read the dimensions, so an empty selection passes.
          r.withResult (2);
          r.intent.dimensions = { false, false, false, false };
      },
      passes },
    { "variate without a result composes afresh",
      [] (Request& r)
      {
          // Without a result, Variate composes afresh and the dimension check does not apply.
          r.operation = Operation::Variate;
          r.intent.dimensions = { false, false, false, false };
      },
      passes },
};

TEST (CompositionRequestChecks, RunInOrderWithTheirMessages)
{
    for (const auto& c : checkCases)
    {
        // A fresh Request for each case, so no arrangement leaks into the next.
        Request request;
        c.arrange (request);
        EXPECT_EQ (failureOf (request), c.expected) << c.what;
    }
}

// A failing check must leave the locked role and its notes as they were.
TEST (CompositionRequestChecks, LeaveTheSessionUntouched)
{
    Request request;
    request.withResult (2).lock (0);
    request.session.analysis.tonicConfidence = 0.1;
    request.intent.scale = Scale::Major;
    const auto before = request.session.composition.roles[0].notes.size();
    EXPECT_EQ (failureOf (request), unconfirmedTonic);
    EXPECT_EQ (request.session.composition.roles[0].notes.size(), before);
    EXPECT_TRUE (request.session.composition.roles[0].locked);
}

// Varying role 1 of a three-voice result retains every other role and sets both role-request
// flags. A Generate with role 2 locked retains only that role.
TEST (CompositionRequestFlags, MarkRetainedRolesAndTheRoleRequest)
{
    Request request;
    request.withResult (3);
    request.operation = Operation::Variate;
    request.role = 1;
    const auto r = request.prepare();
    EXPECT_TRUE (r.roleRequest);
    EXPECT_TRUE (r.variateWithResult);
    EXPECT_FALSE (r.retainAnchor);
    EXPECT_EQ (r.retained, (std::array<bool, 3> { true, false, true }));

    Request locked;
    locked.withResult (3).lock (2);
    const auto l = locked.prepare();
    EXPECT_FALSE (l.roleRequest);
    EXPECT_FALSE (l.variateWithResult);
    EXPECT_EQ (l.retained, (std::array<bool, 3> { false, false, true }));
}

// The only difference from the result's intent is the voice count, so the anchor is kept. Family
// and register base carry over from the result, and the rationale is replaced. Distance, mood
// blend and identity are not part of the comparison.
TEST (CompositionRequestFlags, RetainTheAnchorWhenOnlyTheVoiceCountChanged)
{
    Request request;
    request.withResult (1);
    request.session.composition.family = 3;
    request.session.composition.plan.rationale = "earlier";
    request.session.composition.plan.registerBase = 52;
    request.intent.voices = 2;
    request.intent.distance = 0.9f;  // not compared
    request.intent.moodBlend = 0.1f; // not compared
    request.intent.identity = false; // not compared
    const auto r = request.prepare();
    EXPECT_TRUE (r.retainAnchor);
    EXPECT_EQ (r.family, 3); // the seed alone would give family 0
    EXPECT_EQ (r.plan.registerBase, 52);
    EXPECT_EQ (r.plan.rationale,
               juce::String ("Existing anchor retained; added/remaining roles jointly adapted around it."));

    // Each of these changes to a shaping setting on its own must prevent anchor retention.
    const std::function<void (Intent&)> shapingChanges[] = {
        [] (Intent& i) { i.tension += 0.01f; },  [] (Intent& i) { i.motion = 0.5f; },
        [] (Intent& i) { i.density = 0.6f; },    [] (Intent& i) { i.groove = 0.8f; },
        [] (Intent& i) { i.mood = 2; },          [] (Intent& i) { i.mode = 1; },
        [] (Intent& i) { i.channels[2] = 5; },   [] (Intent& i) { i.scale = 2; },
        [] (Intent& i) { i.ensembleLogic = 0; }, [] (Intent& i) { i.rhythmFeel = 1; },
    };
    for (std::size_t k = 0; k < std::size (shapingChanges); ++k)
    {
        Request changed = request;
        shapingChanges[k](changed.intent);
        changed.session.analysis.tonicConfidence = 0.9; // a forced scale is allowed
        EXPECT_FALSE (changed.prepare().retainAnchor) << "change " << k;
    }

    // With the voice count unchanged too, nothing differs, and the anchor is not retained either.
    Request sameVoices = request;
    sameVoices.intent.voices = 1;
    EXPECT_FALSE (sameVoices.prepare().retainAnchor);

    // NewIdea never retains the anchor, even when only the voice count changed.
    Request newIdea = request;
    newIdea.operation = Operation::NewIdea;
    EXPECT_FALSE (newIdea.prepare().retainAnchor);
}

// A Variate over a result takes family, mode and the whole plan from the result, ignoring the seed
// and the intent's Pad mode. The Counterpoint logic kept in the plan decides the second role's
// name.
TEST (CompositionRequestFlags, VariateKeepsThePlanModeAndFamily)
{
    Request request;
    request.withResult (2);
    request.session.seed = 1;
    request.session.composition.family = 4;
    request.session.composition.mode = CreateMode::Line;
    request.session.composition.plan.rationale = "kept";
    request.session.composition.plan.rhythmPeriod = 999;
    request.session.composition.plan.ensembleLogic = EnsembleLogic::Counterpoint;
    request.operation = Operation::Variate;
    request.intent.mode = CreateMode::Pad;
    const auto r = request.prepare();
    EXPECT_EQ (r.family, 4);
    EXPECT_EQ (r.mode, CreateMode::Line);
    EXPECT_EQ (r.effectiveArchitecture, CreateMode::Line);
    EXPECT_EQ (r.plan.rhythmPeriod, 999);
    EXPECT_EQ (r.plan.rationale, juce::String ("kept"));
    EXPECT_EQ (r.roleNames[1], juce::String ("Counter-melody"));
}

TEST (CompositionRequestPlan, TakesTheFamilyFromTheSeed)
{
    // Seeds 1, 3, 5 and 6 give families 0, 2, 4 and 0, a cycle of five. Seed 0 gives 0.
    const std::pair<std::uint64_t, int> cases[] = { { 1, 0 }, { 5, 4 }, { 6, 0 }, { 0, 0 }, { 3, 2 } };
    for (const auto& [seed, family] : cases)
    {
        Request request;
        request.session.seed = seed;
        EXPECT_EQ (request.prepare().family, family) << seed;
    }
}

// Family 1 sets a period of 1200, three-bar phrases of 3840 ticks and a gate of 840. Its register
// offset of 10 is added to the first free register's octave (48 for 54) and the tonic 2.
// Out-of-range tension, motion, logic and feel are brought back into range, and the rhythm grid
// steps by the period.
TEST (CompositionRequestPlan, FillsTheFamilyColumnsAndTheIntent)
{
    Request request;
    request.session.seed = 2; // family 1
    request.session.analysis.freeRegisters = { 54, 66, 72 };
    request.session.analysis.tonic = 2;
    request.intent.channels = { 4, 5, 6 };
    request.intent.tension = 1.5f;
    request.intent.motion = -0.5f;
    request.intent.ensembleLogic = 7;
    request.intent.rhythmFeel = -2;
    const auto r = request.prepare();
    EXPECT_EQ (r.plan.rhythmPeriod, 1200);
    EXPECT_EQ (r.plan.phraseTicks, 3 * 3840);
    EXPECT_EQ (r.plan.registerBase, 10 + 48 + 2);
    EXPECT_EQ (r.plan.gatePermille, 840);
    EXPECT_EQ (r.plan.channels, (std::array<int, 3> { 4, 5, 6 }));
    EXPECT_EQ (r.plan.tension, 1.0f);
    EXPECT_EQ (r.plan.motion, 0.0f);
    EXPECT_EQ (r.plan.ensembleLogic, EnsembleLogic::CallAndResponse);
    EXPECT_EQ (r.plan.rhythmFeel, RhythmFeel::FollowSource);
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ (r.plan.rhythm[k], static_cast<std::int64_t> (k) * 1200);
}

struct PeriodCase
{
    int family;
    int feel;
    std::int64_t loopTicks;
    std::int64_t expected;
};

// In these family-0 straight cases the period follows the loop length but never goes below 160.
// Other families and feels give fixed periods whatever the loop length.
TEST (CompositionRequestPlan, ChoosesTheRhythmPeriodByFamilyAndFeel)
{
    const PeriodCase cases[] = {
        { 0, 0, 120, 160 },  { 0, 0, 160, 160 },  { 0, 0, 1440, 1440 }, { 2, 0, 120, 1920 },
        { 4, 0, 480, 2400 }, { 0, 1, 1440, 240 }, { 2, 1, 1440, 480 },  { 1, 2, 1440, 1200 },
        { 2, 3, 1440, 960 }, { 4, 4, 1440, 960 }, { 0, 4, 1440, 320 },
    };
    for (const auto& c : cases)
    {
        auto dna = TrackDnaBuilder().build();
        dna.loopTicks = c.loopTicks;
        EXPECT_EQ (planRhythmPeriod (dna, c.family, c.feel), c.expected) << c.family << " " << c.feel;
    }

    Request clamped;
    // A feel of 9 is held to the last feel and gives 320, the same as the family 0, feel 4 row.
    clamped.intent.rhythmFeel = 9; // held to Triplet / Halftime
    EXPECT_EQ (clamped.prepare().plan.rhythmPeriod, 320);
}

// Transcendent gives 7 at full blend and 4 at half blend, where 3.5 rounds away from zero. A
// negative blend, FollowSource and an unknown mood give no shift.
TEST (CompositionRequestPlan, ShiftsTheRegisterByMoodRoundingHalvesAwayFromZero)
{
    struct MoodCase
    {
        int mood;
        float blend;
        int shift;
    };
    const MoodCase cases[] = {
        { MoodProfile::Mystic, 0.625f, 3 },     { MoodProfile::Hypnotic, 0.25f, -1 },
        { MoodProfile::Deep, 0.65f, -5 },       { MoodProfile::Transcendent, 1.0f, 7 },
        { MoodProfile::Deep, 2.0f, -7 },        { MoodProfile::Mystic, -1.0f, 0 },
        { MoodProfile::FollowSource, 1.0f, 0 }, { 9, 1.0f, 0 },
        { MoodProfile::Transcendent, 0.5f, 4 }, { MoodProfile::Hypnotic, 0.75f, -2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (moodShiftSemitones (c.mood, c.blend), c.shift) << c.mood << " " << c.blend;
}

// The base is the family's offset plus the first free register's octave, the tonic and the mood
// shift at blend 0.65, then held to 36 through 66. The rows show offsets of 0, 10, -9 and 6 for
// seeds 1 to 4.
TEST (CompositionRequestPlan, HoldsTheRegisterBaseTo36Through66)
{
    struct RegisterCase
    {
        std::uint64_t seed;
        int firstFreeRegister;
        int tonic;
        int mood;
        int expected;
    };
    const RegisterCase cases[] = {
        { 1, 48, 0, MoodProfile::FollowSource, 48 },
        { 1, 59, 0, MoodProfile::FollowSource, 48 },  // the register's octave only
        { 2, 66, 11, MoodProfile::FollowSource, 66 }, // 10 + 60 + 11 held down
        { 3, 45, 0, MoodProfile::Deep, 36 },          // -9 + 36 - 5 held up
        { 4, 54, 3, MoodProfile::Mystic, 6 + 48 + 3 + 3 },
    };
    for (const auto& c : cases)
    {
        Request request;
        request.session.seed = c.seed;
        request.session.analysis.freeRegisters[0] = c.firstFreeRegister;
        request.session.analysis.tonic = c.tonic;
        request.intent.mood = c.mood;
        request.intent.moodBlend = 0.65f;
        EXPECT_EQ (request.prepare().plan.registerBase, c.expected) << c.seed;
    }
}

// An Auto request infers the detected mode only at a confidence of at least 0.55 for audio-only
// material, or 0.45 otherwise. An explicit request, even 9, is passed through unchanged.
TEST (CompositionRequestPlan, InfersTheScaleOnlyFromAConfidentMode)
{
    struct ScaleCase
    {
        int requested;
        int mode;
        double confidence;
        bool audioOnly;
        int expected;
    };
    const ScaleCase cases[] = {
        { 0, 2, 0.55, true, 2 },  { 0, 2, 0.5499, true, 0 },  { 0, 2, 0.5, true, 0 },   { 0, 2, 0.5, false, 2 },
        { 0, 2, 0.45, false, 2 }, { 0, 2, 0.4499, false, 0 }, { 0, 0, 0.95, false, 0 }, { 0, 6, 0.9, true, 6 },
        { 4, 2, 0.9, false, 4 },  { 9, 0, 0.0, true, 9 },
    };
    for (const auto& c : cases)
    {
        auto dna = TrackDnaBuilder().mode (c.mode, c.confidence).audioOnly (c.audioOnly).build();
        EXPECT_EQ (effectiveScaleFor (dna, c.requested), c.expected)
            << c.requested << " " << c.mode << " " << c.confidence << " " << c.audioOnly;
    }

    Request request;
    // At confidence 0.5 Dorian is inferred with MIDI present, but not once the analysis is
    // audio-only.
    request.session.analysis.mode = Scale::Dorian;
    request.session.analysis.modeConfidence = 0.5;
    EXPECT_EQ (request.prepare().plan.effectiveScale, Scale::Dorian);
    request.session.analysis.audioOnly = true;
    EXPECT_EQ (request.prepare().plan.effectiveScale, Scale::Auto);
}

// An audio-only centre at confidence 0.59 falls back to open fifths with a motif of tonic and
// fifth. Confirming the centre at 0.6, adding MIDI, or forcing a scale with a tonic override each
// turns this off.
TEST (CompositionRequestPlan, FallsBackToOpenFifthsOnAnUnconfirmedAudioCentre)
{
    Request request;
    request.session.analysis = TrackDnaBuilder().audioOnly().tonic (0, 0.59).build();
    const auto r = request.prepare();
    EXPECT_TRUE (r.openFifths);
    EXPECT_EQ (r.plan.motif, (std::array<int, 8> { 0, 7, 0, 0, 7, 0, 0, 7 }));

    Request confirmed = request;
    confirmed.session.analysis.tonicConfidence = 0.6;
    EXPECT_FALSE (confirmed.prepare().openFifths);

    Request withMidi = request;
    withMidi.session.analysis.audioOnly = false;
    EXPECT_FALSE (withMidi.prepare().openFifths);

    Request forced = request;
    forced.session.tonicOverride = 0;
    forced.intent.scale = Scale::Minor;
    EXPECT_FALSE (forced.prepare().openFifths);
}

TEST (CompositionRequestPlan, BuildsTheMotifFromTheScaleOrTheFigure)
{
    Request major;
    major.session.analysis.mode = Scale::Major;
    major.session.analysis.modeConfidence = 0.9;
    EXPECT_EQ (major.prepare().plan.motif, (std::array<int, 8> { 0, 7, 4, 7, 0, 9, 7, 4 }));

    Request inverted = major;
    // With identity off, each degree d becomes (12 - d) mod 12: 7 becomes 5, 4 becomes 8, and 9
    // becomes 3.
    inverted.intent.identity = false;
    EXPECT_EQ (inverted.prepare().plan.motif, (std::array<int, 8> { 0, 5, 8, 5, 0, 3, 5, 8 }));

    Request noScale; // no scale enforced: the natural minor list
    EXPECT_EQ (noScale.prepare().plan.motif, (std::array<int, 8> { 0, 7, 3, 7, 0, 8, 7, 3 }));

    Request openFifths; // family 1 over open fifths takes its degrees modulo two intervals
    openFifths.session.seed = 2;
    openFifths.session.tonicOverride = 0;
    openFifths.intent.scale = Scale::OpenFifths;
    EXPECT_EQ (openFifths.prepare().plan.motif, (std::array<int, 8> { 0, 0, 0, 0, 0, 0, 7, 0 }));

    // Each degree is a cycle root minus the tonic, mod 12, starting one root in for family 1. Root
    // 4 gives 2, root 7 gives 5, and the wrapped first root 0 gives 10 last.
    Request figure; // the figure rotated by the family, relative to the tonic
    figure.session.seed = 2;
    figure.session.analysis.tonic = 2;
    figure.session.analysis.cycleRoots = { 0, 4, 7, 11, 2, 5, 9, 1 };
    EXPECT_EQ (figure.prepare().plan.motif, (std::array<int, 8> { 2, 5, 9, 0, 3, 7, 11, 10 }));

    // A three-root figure repeats in order to fill all eight motif steps.
    Request shortFigure;
    shortFigure.session.analysis.cycleRoots = { 7, 0, 4 };
    EXPECT_EQ (shortFigure.prepare().plan.motif, (std::array<int, 8> { 7, 0, 4, 7, 0, 4, 7, 0 }));
}

TEST (CompositionRequestPlan, MapsPhrasesAndTensionsOverSixteenBars)
{
    Request request; // family 0: four-bar phrases of 15360 ticks over 61440
    auto& dna = request.session.analysis;
    // Bars 0, 6 and 8 are salient enough to add their starts, 0, 23040 and 30720, but bar 10 at
    // 0.29 is not.
    dna.bars[0].salience = 0.9f;
    dna.bars[6].salience = 0.5f;
    dna.bars[8].salience = 0.31f;
    dna.bars[10].salience = 0.29f;
    dna.phraseStarts = { 0, 23040, 30720, 31000, 38400, 61440 };
    const auto r = request.prepare();
    EXPECT_EQ (r.plan.phraseTicks, 15360);
    // 0 and the length come only from the grid; 30720 is on it already; bar 10
    // is not salient enough
    EXPECT_EQ (r.plan.phrases, (std::vector<std::int64_t> { 0, 15360, 23040, 30720, 31000, 46080, 61440 }));
    // half a phrase but at most a bar before each end, never before the start
    EXPECT_EQ (r.plan.tensions, (std::vector<std::int64_t> { 11520, 19200, 26880, 30720, 42240, 57600 }));
}

TEST (CompositionRequestPlan, UsesTheFirstBarOrAFourFourBar)
{
    // Without bars the composer bar is 3840 ticks. With bars it is taken from the first bar.
    EXPECT_EQ (composerBarTicks (TrackDnaBuilder().withoutBars (20000).build()), 3840);
    EXPECT_EQ (composerBarTicks (TrackDnaBuilder().bars (4, 7, 8).build()), 3360);

    Request withoutBars;
    withoutBars.session.analysis = TrackDnaBuilder().withoutBars (20000).build();
    const auto r = withoutBars.prepare();
    EXPECT_EQ (r.barTicks, 3840);
    EXPECT_EQ (r.plan.phraseTicks, 4 * 3840);
    // A region of 20000 ticks ends the second phrase early, and its tension point is 20000 - 3840
    // = 16160.
    EXPECT_EQ (r.plan.phrases, (std::vector<std::int64_t> { 0, 15360, 20000 }));
    EXPECT_EQ (r.plan.tensions, (std::vector<std::int64_t> { 11520, 16160 }));

    Request longBars; // eight bars of 153600 ticks stop at the region limit
    longBars.session.seed = 3;
    longBars.session.analysis.bars[0].beats = 40;
    longBars.session.analysis.bars[0].ticksPerBeat = 3840;
    EXPECT_EQ (longBars.prepare().plan.phraseTicks, 983040);
}

// With the default intent mode, the architecture comes from the analysis. Here that is Pad, which
// names the three roles and leads the rationale, followed by the chosen logic and feel.
TEST (CompositionRequestPlan, NamesTheRolesAndExplainsTheChoice)
{
    Request request;
    request.session.analysis.architecture = CreateMode::Pad;
    request.intent.ensembleLogic = EnsembleLogic::Layer;
    request.intent.rhythmFeel = RhythmFeel::Euclidean;
    const auto r = request.prepare();
    EXPECT_EQ (r.effectiveArchitecture, CreateMode::Pad);
    EXPECT_EQ (r.plan.effectiveMode, CreateMode::Pad);
    EXPECT_EQ (r.roleNames, (RoleTexts { "Harmonic core", "Chord body", "Atmospheric shimmer" }));
    EXPECT_EQ (r.roleDescriptions[0], juce::String ("Grounded root/5th harmonic base in unoccupied register."));
    EXPECT_EQ (r.plan.rationale,
               juce::String ("Auto chose Pad for sustained harmonic space. Logic: Layer / Feel: Euclidean"));

    // Choosing Line explicitly overrides the analysed Pad and switches both the role names and the
    // rationale's opening.
    Request chosen = request;
    chosen.intent.mode = CreateMode::Line;
    const auto c = chosen.prepare();
    EXPECT_EQ (c.effectiveArchitecture, CreateMode::Line);
    EXPECT_EQ (c.roleNames[0], juce::String ("Motif carrier"));
    EXPECT_TRUE (c.plan.rationale.startsWith ("User-selected joint role architecture."));
}
} // namespace
} // namespace quorelle
