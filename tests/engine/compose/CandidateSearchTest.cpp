/*
 * Exercises the search that turns a session and an intent into one composition. It covers the
 * weighted score of a composition's measures, the selection that keeps the first best score, and
 * composeEnsemble, which runs numbered attempts, scores each one and fills the result from the
 * winner. Later tests start from a session that already holds a generated result, then lock, edit
 * or re-seed its roles. These check that locked roles carry over with their channels and that
 * clashing channels and over-budget attempts are refused. They also check that a New Idea must
 * differ from current and recent ideas and that cancellation is polled before attempts start.
 */
#include "engine/compose/CandidateSearch.h"
#include "engine/compose/CandidateScore.h"
#include "engine/compose/Compose.h"
#include "engine/compose/CompositionMeasures.h"
#include "support/FailureText.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// These messages are compared verbatim through failureText, so any change to their wording must be
// mirrored here.
const std::string clashingChannel =
    "A locked role uses the requested MIDI channel. Choose distinct channels in Options.";
const std::string noComposition = "No feasible joint composition. Reduce voices or adjust source/locks.";
const std::string sameIdea = "New Idea could not separate three measured musical dimensions under these locks. "
                             "Unlock roles or change settings.";

SessionState chordSession()
{
    // The analysis holds the pitch classes 0, 4 and 7 throughout, so every attempt writes against
    // the same chord.
    return test::sessionWith (TrackDnaBuilder().chordEverywhere ({ 0, 4, 7 }).build());
}

Intent threeVoices()
{
    // The ensemble logic is left at its default, and the fill test expects the Interlock role
    // descriptions from it.
    Intent intent;
    intent.mode = CreateMode::Arp;
    intent.voices = 3;
    return intent;
}

bool sameNotes (const std::vector<Note>& a, const std::vector<Note>& b)
{
    // The four-iterator std::equal returns false when the lengths differ, and otherwise requires
    // all five fields to match pair by pair.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const Note& x, const Note& y)
                       {
                           return x.start == y.start && x.end == y.end && x.pitch == y.pitch &&
                                  x.velocity == y.velocity && x.channel == y.channel;
                       });
}

// The session after a Generate with this intent, its result current.
SessionState afterGenerate (SessionState session, const Intent& intent)
{
    // Runs with no cancellation test and -1 as the last argument. The result is then marked
    // current and the intent recorded, so later calls see a prior Generate.
    session.composition = composeEnsemble (session, intent, Operation::Generate, {}, -1);
    session.hasResult = true;
    session.intent = intent;
    return session;
}

struct ScoreCase
{
    int logic;
    int architecture;
    double interlockWeight;
    double voiceLeadingWeight;
};

class CandidateScores : public ::testing::TestWithParam<ScoreCase>
{
};

TEST_P (CandidateScores, WeighTheMeasuresByLogicAndArchitecture)
{
    // Each measure gets a distinct value, so a wrong weight on any field changes the sum. For the
    // Interlock/Arp row: 0.405 + 1.2 + 0.28 + 0.228 + 0.16 + 0.7 × 0.4 + 0.25 × 0.3 − 0.3 − 0.1 −
    // 0.2 = 2.028.
    const Measures m { 0.1, 0.9, 0.05, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3 };
    const auto& c = GetParam();
    // The trailing 0.2 is the last argument passed to candidateScore, and it is subtracted as it
    // stands.
    const double expected = 0.45 * 0.9 + 1.5 * 0.8 + 0.4 * 0.7 + 0.38 * 0.6 + 0.32 * 0.5 + c.interlockWeight * 0.4 +
                            c.voiceLeadingWeight * 0.3 - 3.0 * 0.1 - 2.0 * 0.05 - 0.2;
    EXPECT_DOUBLE_EQ (candidateScore (m, c.logic, c.architecture, 0.2), expected);
}

INSTANTIATE_TEST_SUITE_P (Table, CandidateScores,
                          ::testing::Values (ScoreCase { EnsembleLogic::Interlock, CreateMode::Arp, 0.7, 0.25 },
                                             ScoreCase { EnsembleLogic::Layer, CreateMode::Line, -0.15, 0.25 },
                                             ScoreCase { EnsembleLogic::Counterpoint, CreateMode::Arp, 0.35, 0.55 },
                                             ScoreCase { EnsembleLogic::CallAndResponse, CreateMode::Pad, 0.35, 0.55 },
                                             ScoreCase { EnsembleLogic::Layer, CreateMode::Pad, -0.15, 0.55 }));

TEST (CandidateSelection, KeepsTheEarliestOfEqualScores)
{
    CandidateSelection selection;
    EXPECT_FALSE (selection.found());
    // offer returns true only when the score strictly beats the best so far. The noScore bound
    // never counts as found, a second 0.5 leaves the first in place, and take hands back family 1.
    EXPECT_FALSE (selection.offer (CandidateSelection::noScore, Composition {}));
    EXPECT_FALSE (selection.found()) << "a score must beat the starting bound";

    Composition first, second, third;
    first.family = 1;
    second.family = 2;
    third.family = 3;
    EXPECT_TRUE (selection.offer (0.5, std::move (first)));
    EXPECT_FALSE (selection.offer (0.5, std::move (second)));
    EXPECT_TRUE (selection.found());
    EXPECT_FALSE (selection.offer (0.4, std::move (third)));
    EXPECT_EQ (selection.take().family, 1);
}

TEST (CandidateSearch, ReturnsTheEarliestOfEquallyScoredAttempts)
{
    // One layered voice: every attempt writes the same notes and only the
    // velocities (which no measure reads) differ, so all 48 score the same.
    auto session = chordSession();
    auto intent = threeVoices();
    intent.voices = 1;
    intent.ensembleLogic = EnsembleLogic::Layer;
    // The request is prepared once and reused, so the two attempts differ only in their attempt
    // index.
    const auto request = prepareCompositionRequest (session, intent, Operation::Generate, -1);
    const auto first = composeAttempt (session, intent, request, 0, {}).candidate;
    const auto second = composeAttempt (session, intent, request, 1, {}).candidate;
    ASSERT_EQ (first.roles[0].notes.size(), second.roles[0].notes.size());
    // The note counts match but the notes differ, which shows the attempts do vary.
    ASSERT_FALSE (sameNotes (first.roles[0].notes, second.roles[0].notes));
    const auto score = [&] (const Composition& c)
    { return candidateScore (measureComposition (c, session), intent.ensembleLogic, CreateMode::Arp, 0.0); };
    // With the two scores equal, the search must return attempt 0's notes.
    ASSERT_EQ (score (first), score (second));

    const auto result = composeEnsemble (session, intent, Operation::Generate, {}, -1);
    EXPECT_TRUE (sameNotes (result.roles[0].notes, first.roles[0].notes));
}

TEST (CandidateSearch, FillsTheResultFromTheBestAttempt)
{
    const auto session = chordSession();
    const auto intent = threeVoices();
    const auto result = composeEnsemble (session, intent, Operation::Generate, {}, -1);
    EXPECT_EQ (result.id.length(), 24);
    EXPECT_EQ (result.seed, session.seed);
    EXPECT_EQ (result.voiceCount, 3);
    EXPECT_EQ (result.sourceHash, session.analysis.hash);
    EXPECT_EQ (result.length, session.analysis.length);
    EXPECT_EQ (result.family, 0);
    // The stored metrics must equal a fresh measurement of the finished result.
    EXPECT_EQ (result.metrics, measureComposition (result, session));
    EXPECT_EQ (result.roleDescriptions, roleDescriptions (CreateMode::Arp, EnsembleLogic::Interlock));
    EXPECT_EQ (result.roles[1].name, "Interlock complement");
    EXPECT_TRUE (result.plan.rationale.startsWith ("User-selected joint role architecture."));

    const auto again = compose (session, intent, Operation::Generate, {}, -1);
    EXPECT_EQ (again.id, result.id) << "compose forwards to the same search";
    EXPECT_EQ (again.metrics, result.metrics);
}

TEST (CandidateSearch, CarriesLockedRolesOverWithTheirChannel)
{
    auto session = afterGenerate (chordSession(), threeVoices());
    auto& locked = session.composition.roles[0];
    locked.locked = true;
    locked.muted = true;
    locked.name = "My bass";
    for (auto& n : locked.notes)
        n.channel = 5;
    const auto result = composeEnsemble (session, threeVoices(), Operation::Generate, {}, -1);
    EXPECT_EQ (result.plan.channels, (std::array<int, 3> { 5, 2, 3 }));
    EXPECT_TRUE (sameNotes (result.roles[0].notes, locked.notes));
    EXPECT_EQ (result.roles[0].name, "My bass");
    EXPECT_TRUE (result.roles[0].locked);
    EXPECT_TRUE (result.roles[0].muted);
    EXPECT_EQ (result.roles[0].controls.size(), locked.controls.size());
    for (const auto& n : result.roles[1].notes)
        EXPECT_EQ (n.channel, 2);
}

TEST (CandidateSearch, RefusesLockedRolesSharingAChannel)
{
    auto session = afterGenerate (chordSession(), threeVoices());
    // Both locked roles sit on channel 2, which the intent requests for role 1, so the search
    // stops with the clashing channel message.
    for (int r = 0; r < 2; ++r)
    {
        auto& role = session.composition.roles[static_cast<std::size_t> (r)];
        role.locked = true;
        for (auto& n : role.notes)
            n.channel = 2;
    }
    const auto intent = threeVoices(); // asks for 1, 2, 3
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, intent, Operation::Generate, {}, -1); }),
               clashingChannel);
}

TEST (CandidateSearch, KeepsTheAnchorWhenOnlyTheVoiceCountChanges)
{
    auto twoVoices = threeVoices();
    twoVoices.voices = 2;
    auto session = afterGenerate (chordSession(), twoVoices);
    // Even with a new seed, the retained anchor keeps the family of the earlier result.
    session.seed = 4; // a fresh request would take family 3
    const auto result = composeEnsemble (session, threeVoices(), Operation::Generate, {}, -1);
    EXPECT_TRUE (sameNotes (result.roles[0].notes, session.composition.roles[0].notes));
    EXPECT_EQ (result.family, session.composition.family);
    EXPECT_EQ (result.plan.rationale, "Existing anchor retained; added/remaining roles jointly adapted around it.");
    // The third role is new in this request, and it still receives notes.
    EXPECT_FALSE (result.roles[2].notes.empty());
}

TEST (CandidateSearch, DropsAttemptsOverTheNoteBudget)
{
    auto session = afterGenerate (chordSession(), threeVoices());
    auto& locked = session.composition.roles[0];
    locked.locked = true;
    locked.notes.clear();
    // Every attempt goes over the note budget, so no candidate survives and the search reports
    // that no composition is feasible.
    for (int i = 0; i < 8191; ++i) // with a note each from V2 and V3, one too many
        locked.notes.push_back (note (7 * i, 7 * i + 7, 60, 90, 1));
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, threeVoices(), Operation::Generate, {}, -1); }),
               noComposition);
}

TEST (CandidateSearch, KeepsANewIdeaApartFromTheCurrentAndTheRecentIdeas)
{
    auto session = afterGenerate (chordSession(), threeVoices());
    session.seed = 2; // family 1
    const auto idea = composeEnsemble (session, threeVoices(), Operation::NewIdea, {}, -1);
    ASSERT_EQ (idea.family, 1);

    // The same idea again: accepted beside a current result of its own family...
    session.composition = idea;
    // Offering the same notes while the current result already has that family is accepted, and
    // gives the same id.
    EXPECT_EQ (composeEnsemble (session, threeVoices(), Operation::NewIdea, {}, -1).id, idea.id);

    // ...refused beside the same notes from another family.
    auto twin = idea;
    twin.family = 0;
    auto refused = session;
    refused.composition = twin;
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (refused, threeVoices(), Operation::NewIdea, {}, -1); }),
               sameIdea);

    // Saved ideas count from the newest back, four of them.
    session.candidates = { twin, idea, idea, idea, idea };
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, threeVoices(), Operation::NewIdea, {}, -1); }), "");
    session.candidates.pop_back();
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, threeVoices(), Operation::NewIdea, {}, -1); }),
               sameIdea);

    // Without a current result a New Idea is a plain Generate.
    auto fresh = session;
    fresh.hasResult = false;
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (fresh, threeVoices(), Operation::NewIdea, {}, -1); }), "");
}

TEST (CandidateSearch, PollsTheCancellationTestBeforeEveryAttempt)
{
    const auto session = chordSession();
    int polls = 0;
    // The test always asks to cancel, so the search stops before its first attempt, after exactly
    // one poll.
    const CancelTest always = [&polls]
    {
        ++polls;
        return true;
    };
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, threeVoices(), Operation::Generate, always, -1); }),
               "Cancelled");
    EXPECT_EQ (polls, 1);

    auto badIntent = threeVoices();
    // Four voices is invalid, and the settings message wins over Cancelled because the request is
    // validated before any poll.
    badIntent.voices = 4;
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, badIntent, Operation::Generate, always, -1); }),
               "Invalid composition settings.")
        << "the request is checked first";
}
} // namespace
} // namespace quorelle
