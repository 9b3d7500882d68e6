/*
 * Exercises the step placer, which lays each role's notes on a grid of steps. roleNoteLimit caps
 * the notes per role, and roleTiming gives each role a step length, a start offset and a Euclidean
 * gate. attemptGrid supplies the Euclidean patterns, and composeAttempt places one attempt's
 * notes. Most tests build a Placement, set intent or analysis fields, and read one attempt's notes
 * per role. The checks cover onset search by attempt, swing, clashes, a single fallback note,
 * clamping at the region end, pad dyads, Line note lengths, analyses without bars and
 * cancellation.
 */
#include "engine/compose/StepPlacer.h"
#include "engine/compose/CandidateSearch.h"
#include "support/FailureText.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// One attempt of a Generate on a hand-made analysis (grids and harmony empty,
// so no onset costs anything and only the tonic and fifth pass the harmony).
struct Placement
{
    // Tests replace this default analysis or edit its fields before calling attempt.
    SessionState session = test::sessionWith (TrackDnaBuilder().build());
    Intent intent;

    Placement()
    {
        intent.mode = CreateMode::Arp;
        intent.motion = 0.0f; // no swing unless a test asks for it
    }

    // The request is rebuilt on every call, so edits to session or intent made after construction
    // take effect.
    CompositionRequest request() const { return prepareCompositionRequest (session, intent, Operation::Generate, -1); }

    // index selects the attempt, and the empty CancelTest never cancels.
    AttemptCandidate attempt (int index) const { return composeAttempt (session, intent, request(), index, {}); }

    // A copy, so it may be taken from a temporary attempt.
    static std::vector<Note> notesOf (const AttemptCandidate& a, int role)
    {
        return a.candidate.roles[static_cast<std::size_t> (role)].notes;
    }
};

// A set sorts the starts and merges notes that share one, so a dyad counts once.
std::set<std::int64_t> startsOf (const std::vector<Note>& notes)
{
    std::set<std::int64_t> starts;
    for (const auto& n : notes)
        starts.insert (n.start);
    return starts;
}

// The limit shrinks as voices grow, so three roles together hold at most 3 x 2726 = 8178 notes.
TEST (StepPlacer, SharesTheNoteBudgetBetweenTheVoices)
{
    EXPECT_EQ (roleNoteLimit (1), 8188u);
    EXPECT_EQ (roleNoteLimit (2), 4092u);
    EXPECT_EQ (roleNoteLimit (3), 2726u);
}

// The inputs of roleTiming, with the expected timing of V1, V2 and V3, each given as step, offset
// and gate.
struct TimingCase
{
    const char* what;
    int architecture;
    int logic;
    int feel;
    int family;
    std::int64_t rhythmPeriod;
    float density;
    std::array<RoleTiming, 3> expected;
};

class RoleTimings : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P (RoleTimings, StepAndOffsetFollowArchitectureLogicAndFeel)
{
    const auto& c = GetParam();
    // Only the fields that roleTiming reads are set here, with bars of 3840 ticks.
    CompositionRequest request;
    request.effectiveArchitecture = c.architecture;
    request.family = c.family;
    request.barTicks = 3840;
    request.plan.ensembleLogic = c.logic;
    request.plan.rhythmFeel = c.feel;
    request.plan.rhythmPeriod = c.rhythmPeriod;
    Intent intent;
    intent.density = c.density;
    for (int role = 0; role < 3; ++role)
    {
        const auto timing = roleTiming (request, intent, role);
        const auto& expected = c.expected[static_cast<std::size_t> (role)];
        EXPECT_EQ (timing.stepTicks, expected.stepTicks) << c.what << ", V" << role + 1;
        EXPECT_EQ (timing.offsetTicks, expected.offsetTicks) << c.what << ", V" << role + 1;
        EXPECT_EQ (timing.euclideanGated, expected.euclideanGated) << c.what << ", V" << role + 1;
    }
}

using EL = RoleTiming;
// Layer starts every role at 0. Density 0.33 doubles a 480 step to 960. The Euclidean feel, and
// Interlock above family 0, gate all three roles. Pad family 2 steps 5760 ticks, one and a half
// bars.
INSTANTIATE_TEST_SUITE_P (
    Table, RoleTimings,
    ::testing::Values (
        // V3 steps at max(960, 2 x 720) and starts three quarters of a step in.
        TimingCase { "arp, period 720",
                     CreateMode::Arp,
                     EnsembleLogic::Counterpoint,
                     RhythmFeel::FollowSource,
                     0,
                     720,
                     0.5f,
                     { EL { 720, 0, false }, EL { 1080, 540, false }, EL { 1440, 1080, false } } },
        TimingCase { "layer starts everything at 0",
                     CreateMode::Arp,
                     EnsembleLogic::Layer,
                     RhythmFeel::FollowSource,
                     0,
                     720,
                     0.5f,
                     { EL { 720, 0, false }, EL { 720, 0, false }, EL { 1440, 0, false } } },
        TimingCase { "short steps",
                     CreateMode::Line,
                     EnsembleLogic::Interlock,
                     RhythmFeel::FollowSource,
                     0,
                     320,
                     0.5f,
                     { EL { 320, 0, false }, EL { 320, 240, false }, EL { 960, 720, false } } },
        TimingCase { "sparse density doubles the steps",
                     CreateMode::Arp,
                     EnsembleLogic::Interlock,
                     RhythmFeel::FollowSource,
                     0,
                     480,
                     0.33f,
                     { EL { 960, 0, false }, EL { 960, 480, false }, EL { 1920, 1440, false } } },
        TimingCase { "Euclidean feel",
                     CreateMode::Arp,
                     EnsembleLogic::CallAndResponse,
                     RhythmFeel::Euclidean,
                     0,
                     240,
                     0.5f,
                     { EL { 240, 0, true }, EL { 240, 0, true }, EL { 240, 480, true } } },
        TimingCase { "interlock above family 0 gates too",
                     CreateMode::Line,
                     EnsembleLogic::Interlock,
                     RhythmFeel::TripletHalftime,
                     1,
                     640,
                     0.5f,
                     { EL { 320, 0, true }, EL { 320, 0, true }, EL { 320, 480, true } } },
        TimingCase { "pad family 2",
                     CreateMode::Pad,
                     EnsembleLogic::Interlock,
                     RhythmFeel::Euclidean,
                     2,
                     480,
                     0.5f,
                     { EL { 5760, 0, false }, EL { 5760, 1920, false }, EL { 5760, 1920, false } } },
        TimingCase { "pad call and response, sparse",
                     CreateMode::Pad,
                     EnsembleLogic::CallAndResponse,
                     RhythmFeel::FollowSource,
                     3,
                     480,
                     0.2f,
                     { EL { 3840, 0, false }, EL { 3840, 3840, false }, EL { 3840, 1920, false } } }));

TEST (StepPlacer, EuclideanAnchorSoundsOnlyOnItsPattern)
{
    Placement p;
    p.intent.voices = 1;
    p.intent.rhythmFeel = RhythmFeel::Euclidean; // family 0 (seed 1), density 0.5
    const auto request = p.request();
    // At density 0.5, pattern A holds 5 hits, B holds 6 and C holds 2.
    const auto grid = attemptGrid (request, p.intent, 0);
    EXPECT_EQ (std::count (grid.patternA.begin(), grid.patternA.end(), true), 5);
    EXPECT_EQ (std::count (grid.patternB.begin(), grid.patternB.end(), true), 6);
    EXPECT_EQ (std::count (grid.patternC.begin(), grid.patternC.end(), true), 2);

    // Attempt 0: no onset search for V1, so it sits exactly on A's steps.
    std::set<std::int64_t> expected;
    // Pattern A repeats every 16 steps of 240 ticks across the whole region, so step k holds a
    // note when A is set at k mod 16.
    for (std::int64_t k = 0; k * 240 < p.session.analysis.length; ++k)
        if (grid.patternA[static_cast<std::size_t> (k % 16)])
            expected.insert (k * 240);
    EXPECT_EQ (startsOf (p.notesOf (p.attempt (0), 0)), expected);
}

TEST (StepPlacer, SearchesOnsetsFromTheSecondAttemptOrForUpperRoles)
{
    Placement p;
    p.intent.voices = 1; // family 0, FollowSource: steps of the analysed loop (1440), search unit 240
    ASSERT_EQ (p.session.analysis.loopTicks, 1440);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        // Every onset costs nothing here, so the first candidate wins: the
        // grid step moved by unit x (attempt mod 4).
        const auto notes = p.notesOf (p.attempt (attempt), 0);
        ASSERT_FALSE (notes.empty());
        for (const auto& n : notes)
            EXPECT_EQ (n.start % 1440, 240 * (attempt % 4)) << "attempt " << attempt;
    }

    // Under Layer even attempt 3 keeps every role on the grid steps.
    p.intent.ensembleLogic = EnsembleLogic::Layer;
    p.intent.voices = 2;
    const auto layered = p.attempt (3);
    for (int role = 0; role < 2; ++role)
        for (const auto& n : p.notesOf (layered, role))
            EXPECT_EQ (n.start % 1440, 0) << "no search under Layer, V" << role + 1;
}

TEST (StepPlacer, SwingsOffBeatSixteenthsOfMidiSetsOnly)
{
    Placement p;
    p.intent.voices = 1;
    p.intent.rhythmFeel = RhythmFeel::Euclidean;
    p.intent.ensembleLogic = EnsembleLogic::Layer;
    p.intent.motion = 1.0f;
    p.session.analysis.swing = 0.6; // N((0.1 x 0.6 + 0.04) x 480) = 48 ticks late
    std::set<std::int64_t> inQuarter;
    for (const auto& n : p.notesOf (p.attempt (0), 0))
        inQuarter.insert (n.start % 960);
    // Within each 960-tick quarter, the off-beat sixteenths at 240 and 720 move 48 ticks later,
    // while 0 and 480 stay.
    EXPECT_EQ (inQuarter, (std::set<std::int64_t> { 0, 288, 480, 768 }));

    p.intent.motion = 0.1f; // motion must pass 0.15
    inQuarter.clear();
    for (const auto& n : p.notesOf (p.attempt (0), 0))
        inQuarter.insert (n.start % 960);
    // Below the threshold no start moves.
    EXPECT_EQ (inQuarter, (std::set<std::int64_t> { 0, 240, 480, 720 }));
}

TEST (StepPlacer, SwingsTheOffBeatEighthsWhereTheSourceSwingsItsEighths)
{
    Placement p;
    p.intent.voices = 1;
    p.intent.rhythmFeel = RhythmFeel::Euclidean;
    p.intent.ensembleLogic = EnsembleLogic::Layer;
    p.intent.motion = 1.0f;
    p.session.analysis.swing = 0.6; // N((0.1 x 0.6 + 0.04) x 960) = 96 ticks late
    // With eighth pairs, only the off-beat eighth at 480 moves 96 ticks later to 576, and the
    // sixteenths at 240 and 720 stay.
    p.session.analysis.swingPairTicks = eighthPairTicks;
    std::set<std::int64_t> inQuarter;
    for (const auto& n : p.notesOf (p.attempt (0), 0))
        inQuarter.insert (n.start % 960);
    EXPECT_EQ (inQuarter, (std::set<std::int64_t> { 0, 240, 576, 720 }));
}

TEST (StepPlacer, KeepsCollidingNotesOnlyForTheAnchorAndEveryFourthStep)
{
    Placement p;
    p.intent.voices = 2;
    // Every pitch from 28 to 108 held over the whole region: any note clashes.
    std::vector<Note> cluster;
    for (int pitch = 28; pitch <= 108; ++pitch)
        cluster.push_back (note (0, p.session.analysis.length, pitch));
    // The cluster enters as a raw source, so every placed note clashes.
    p.session.sources = { test::rawSource (cluster) };

    const auto attempt = p.attempt (0);
    const auto timing = roleTiming (p.request(), p.intent, 1);
    // V1 keeps all its steps, so the count is the region length divided by 1440, rounded up.
    EXPECT_EQ (p.notesOf (attempt, 0).size(), static_cast<std::size_t> ((p.session.analysis.length + 1439) / 1440))
        << "V1 keeps a note on every step";
    const auto& support = p.notesOf (attempt, 1);
    ASSERT_FALSE (support.empty());
    for (const auto& n : support)
    {
        // k is the step index of a V2 note; only steps 0, 4, 8 and so on may keep a clashing note.
        const auto k = (n.start - timing.offsetTicks) / timing.stepTicks;
        EXPECT_EQ ((n.start - timing.offsetTicks) % timing.stepTicks, 0);
        EXPECT_EQ (k % 4, 0) << "V2 note at " << n.start;
    }
}

TEST (StepPlacer, GivesARoleThatFindsNoPlaceOneNoteAtTheStart)
{
    // A region of one 1/8 bar: V2 and V3 start past its end.
    Placement short_;
    short_.session.analysis = TrackDnaBuilder().bars (1, 1, 8).build();
    short_.intent.voices = 3;
    const auto attempt = short_.attempt (0);
    for (int role = 1; role < 3; ++role)
    {
        const auto& notes = short_.notesOf (attempt, role);
        ASSERT_EQ (notes.size(), 1u) << "V" << role + 1;
        EXPECT_EQ (notes[0].start, 0);
        EXPECT_EQ (notes[0].end, 480) << "the whole region, shorter than a bar";
        // 80 is the fallback velocity, and a channel of role plus one tells the roles apart.
        EXPECT_EQ (notes[0].velocity, 80);
        EXPECT_EQ (notes[0].channel, role + 1);
    }

    // Two 4/4 bars and a long cycle: V3 would start at 9000, and gets one bar.
    Placement long_;
    long_.session.analysis = TrackDnaBuilder().bars (2).build();
    long_.session.analysis.loopTicks = 6000;
    long_.intent.voices = 3;
    const auto accent = long_.notesOf (long_.attempt (0), 2);
    ASSERT_EQ (accent.size(), 1u);
    EXPECT_EQ (accent[0].start, 0);
    // The fallback note lasts one 3840-tick bar here; it covers the whole region only when the
    // region is shorter than a bar.
    EXPECT_EQ (accent[0].end, 3840);
}

TEST (StepPlacer, KeepsThePlacedNotesOfARegionShorterThanAnyNote)
{
    // 50 ticks: every note is cut short, and the anchor keeps its own first
    // note rather than the fallback's (velocity 80).
    Placement p;
    // The analysis is 50 ticks long and has no bars.
    p.session.analysis = TrackDnaBuilder().withoutBars (50).build();
    p.intent.voices = 1;
    const auto notes = p.notesOf (p.attempt (0), 0);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].start, 0);
    EXPECT_EQ (notes[0].end, 50);
    EXPECT_NE (notes[0].velocity, 80);
}

TEST (StepPlacer, SearchesNoOnsetThatTheEndWouldCutShort)
{
    // Two bars, steps of 1440: attempt 3 tries each step 720 ticks late
    // first, which the end clamps to 7679 on the last step; the search takes
    // the next candidate instead, the step itself, whose note lasts 480 ticks.
    Placement p;
    p.session.analysis = TrackDnaBuilder().bars (2).build();
    p.intent.voices = 1;
    const auto notes = p.notesOf (p.attempt (3), 0);
    // Starts 720 to 6480 are steps plus 720. On the last step, 7200 + 720 would fall past 7680, so
    // that step keeps 7200.
    EXPECT_EQ (startsOf (notes), (std::set<std::int64_t> { 720, 2160, 3600, 5040, 6480, 7200 }));
    ASSERT_FALSE (notes.empty());
    EXPECT_EQ (notes.back().end, 7680);
}

TEST (StepPlacer, PadsAddADyadAboveTheAnchorAndTheSupport)
{
    Placement p;
    p.session.analysis = TrackDnaBuilder().chordEverywhere ({ 0, 4, 7 }).build();
    p.intent.mode = CreateMode::Pad;
    p.intent.voices = 3;
    const auto attempt = p.attempt (0);
    for (int role = 0; role < 3; ++role)
    {
        std::map<std::int64_t, std::vector<int>> byStart;
        for (const auto& n : p.notesOf (attempt, role))
            byStart[n.start].push_back (n.pitch);
        int dyads = 0;
        for (const auto& [start, pitches] : byStart)
        {
            // At most two pitches share one start.
            ASSERT_LE (pitches.size(), 2u) << "V" << role + 1 << " at " << start;
            if (pitches.size() == 2)
            {
                // A dyad spans 3 to 12 semitones, from a minor third to an octave.
                const int gap = pitches[1] - pitches[0];
                EXPECT_GE (gap, 3);
                EXPECT_LE (gap, 12);
                ++dyads;
            }
        }
        if (role < 2)
            EXPECT_GT (dyads, 0) << "V" << role + 1;
        else
            EXPECT_EQ (dyads, 0) << "V3 plays no dyads";
    }
}

TEST (StepPlacer, LineShortensLongNotesOffTheTonicAndFifth)
{
    Placement p;
    p.session.seed = 3; // family 2: period 1920, gate 1260, notes of 2419 ticks
    p.intent.mode = CreateMode::Line;
    p.intent.ensembleLogic = EnsembleLogic::Counterpoint; // Interlock would gate family 2 on sixteenths
    p.intent.voices = 2;
    p.intent.scale = Scale::Major; // every scale tone passes, not only tonic and fifth
    bool longOnRootOrFifth = false;
    bool shortened = false;
    for (int role = 0; role < 2; ++role)
        for (const auto& n : p.notesOf (p.attempt (0), role))
        {
            // Notes on pitch classes 0 and 7 may stay long. Every other note must end within 960
            // ticks, and some must last exactly 480.
            const bool rootOrFifth = n.pitch % 12 == 0 || n.pitch % 12 == 7;
            if (rootOrFifth)
                longOnRootOrFifth = longOnRootOrFifth || n.end - n.start > 960;
            else
            {
                EXPECT_LE (n.end - n.start, 960) << "pitch " << n.pitch << " at " << n.start;
                shortened = shortened || n.end - n.start == 480;
            }
        }
    EXPECT_TRUE (longOnRootOrFifth);
    EXPECT_TRUE (shortened);
}

TEST (StepPlacer, StandsInAFourFourBarWhereTheAnalysisHasNone)
{
    for (const bool audioOnly : { false, true })
    {
        Placement p;
        // The same 7680-tick region without bars is tried with audioOnly off and then on.
        p.session.analysis = TrackDnaBuilder().withoutBars (7680).audioOnly (audioOnly).build();
        p.intent.voices = 3;
        const auto result = composeEnsemble (p.session, p.intent, Operation::Generate, {}, -1);
        for (int role = 0; role < 3; ++role)
        {
            const auto& notes = result.roles[static_cast<std::size_t> (role)].notes;
            ASSERT_FALSE (notes.empty());
            for (const auto& n : notes)
            {
                EXPECT_LT (n.start, n.end);
                EXPECT_LE (n.end, 7680);
                if (audioOnly)
                {
                    // Audio-only starts land on the 240-tick grid of a 4/4 bar.
                    EXPECT_EQ (n.start % 240, 0) << "on the grid of the stand-in bar";
                }
            }
        }
    }
}

TEST (StepPlacer, PollsTheCancellationTestAtEveryStep)
{
    Placement p;
    p.intent.voices = 1;
    int polls = 0;
    // The test cancels from the 11th poll on.
    const CancelTest afterTen = [&polls] { return ++polls > 10; };
    const auto request = p.request();
    EXPECT_EQ (test::failureText ([&] { composeAttempt (p.session, p.intent, request, 0, afterTen); }), "Cancelled");
    // Exactly 11 polls show that placement polls once per step and stops at the first true answer.
    EXPECT_EQ (polls, 11);
}
} // namespace
} // namespace quorelle
