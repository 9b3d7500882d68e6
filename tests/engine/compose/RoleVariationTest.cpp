/*
 * Runs whole Variate operations through composeEnsemble on a generated three-role Arp result and
 * checks what a variation may touch. A role changes only a few notes, while locked roles, names,
 * control counts, family and plan stay as they were. Identity holds a lone pitch, and a variation
 * must be audible and differ from saved versions. The cancel test must be polled throughout.
 * sessionWithResult builds the starting point, and sameNote and sameNotes compare notes field by
 * field. The last argument of composeEnsemble is -1 to vary every unlocked role, or a role index
 * to vary only that role.
 */
#include "engine/compose/CandidateSearch.h"
#include "engine/compose/CompositionMeasures.h"
#include "support/FailureText.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// The message failureText must return when no acceptable variation is found.
const std::string noVariation =
    "No distinct, compatible role variation found. Try more Deviation or another Variation Dimension.";

bool sameNote (const Note& a, const Note& b)
{
    return a.start == b.start && a.end == b.end && a.pitch == b.pitch && a.velocity == b.velocity &&
           a.channel == b.channel;
}

// The four-iterator std::equal returns false for lists of different lengths instead of reading
// past the shorter one.
bool sameNotes (const std::vector<Note>& a, const std::vector<Note>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), sameNote);
}

// A session holding a three-role Arp result on a C major harmony. Its notes lie
// at least 700 ticks apart within each role, far more than a variation of
// distance 0.25 moves them, so the varied notes keep their order and can be
// compared index by index.
SessionState sessionWithResult()
{
    auto session = test::sessionWith (TrackDnaBuilder().chordEverywhere ({ 0, 4, 7 }).build());
    Intent intent;
    intent.mode = CreateMode::Arp;
    intent.voices = 3;
    intent.expression = { true, false, false };
    // With an empty CancelTest and -1, all three roles are generated. This Generate result is the
    // base that every Variate below starts from.
    session.composition = composeEnsemble (session, intent, Operation::Generate, {}, -1);
    session.hasResult = true;
    session.intent = intent;
    return session;
}

// Going by the row labels, dimensions reads groove, notes, shape and structure.
struct DimensionCase
{
    const char* what;
    std::array<bool, 4> dimensions;
    bool changesSomething; // Structure alone moves only every eighth note, and the best may move none
};

class VariateAllRoles : public ::testing::TestWithParam<DimensionCase>
{
};

TEST_P (VariateAllRoles, ChangesFewNotesAndNeverEveryEighthFromTheFirst)
{
    auto session = sessionWithResult();
    // Role 2 is locked so that the same run also checks that a lock holds.
    session.composition.roles[2].locked = true;
    auto intent = session.intent;
    intent.dimensions = GetParam().dimensions;
    // The limits below assume the default distance of 0.25.
    ASSERT_EQ (intent.distance, 0.25f);

    const auto& before = session.composition;
    for (int r = 0; r < 3; ++r)
    {
        const auto& notes = before.roles[static_cast<std::size_t> (r)].notes;
        for (std::size_t j = 1; j < notes.size(); ++j)
            ASSERT_GE (notes[j].start - notes[j - 1].start, 700) << "the fixture's premise, V" << r + 1;
    }

    const auto after = composeEnsemble (session, intent, Operation::Variate, {}, -1);
    std::size_t changedInAll = 0;
    for (int r = 0; r < 2; ++r)
    {
        const auto& old = before.roles[static_cast<std::size_t> (r)];
        const auto& varied = after.roles[static_cast<std::size_t> (r)];
        ASSERT_EQ (varied.notes.size(), old.notes.size()) << "V" << r + 1;
        std::size_t changed = 0;
        for (std::size_t j = 0; j < old.notes.size(); ++j)
        {
            if (sameNote (old.notes[j], varied.notes[j]))
                continue;
            ++changed;
            // Indices 0, 8, 16 and so on never change in any row.
            EXPECT_NE (j % 8, 0u) << "V" << r + 1 << " note " << j;
        }
        // At most 12% of a role's notes may change, rounded up, so 20 notes allow ceil(2.4) = 3
        // changes.
        EXPECT_LE (changed, static_cast<std::size_t> (std::ceil (static_cast<double> (old.notes.size()) * 0.12)))
            << "V" << r + 1;
        changedInAll += changed;
        EXPECT_EQ (varied.name, old.name);
        EXPECT_EQ (varied.controls.size(), old.controls.size()) << "controls stay as copied";
    }
    // Structure alone may leave every note as it was, so only the other rows must change
    // something.
    if (GetParam().changesSomething)
    {
        EXPECT_GT (changedInAll, 0u);
    }
    EXPECT_TRUE (sameNotes (after.roles[2].notes, before.roles[2].notes)) << "the locked role stays";
    EXPECT_TRUE (after.roles[2].locked);
    EXPECT_EQ (after.family, before.family);
    EXPECT_EQ (after.plan.phrases, before.plan.phrases) << "the plan is kept";
}

INSTANTIATE_TEST_SUITE_P (
    Table, VariateAllRoles,
    ::testing::Values (DimensionCase { "groove, notes and shape", { true, true, true, false }, true },
                       DimensionCase { "all four", { true, true, true, true }, true },
                       DimensionCase { "notes only", { false, true, false, false }, true },
                       DimensionCase { "structure only", { false, false, false, true }, false }));

TEST (RoleVariation, KeepsTheOnlyPitchOfARoleWithIdentity)
{
    auto session = sessionWithResult();
    // A single note: start 720, end 1526, pitch 67, velocity 90, channel 2.
    const Note only = note (720, 1526, 67, 90, 2);
    session.composition.roles[1].notes = { only };
    // The metrics are measured again after the edit, so they describe the one-note role rather
    // than the generated one.
    session.composition.metrics = measureComposition (session.composition, session);
    auto intent = session.intent;
    // Distance 1.0 gives the variation the most room, yet the pitch must still hold.
    intent.distance = 1.0f;

    // Role index 1 varies V2 alone.
    const auto kept = composeEnsemble (session, intent, Operation::Variate, {}, 1);
    ASSERT_EQ (kept.roles[1].notes.size(), 1u);
    EXPECT_EQ (kept.roles[1].notes[0].pitch, only.pitch);
    EXPECT_FALSE (sameNote (kept.roles[1].notes[0], only)) << "the one note may change otherwise (index 0 is allowed)";
    EXPECT_TRUE (sameNotes (kept.roles[0].notes, session.composition.roles[0].notes)) << "other roles stay";

    // Attempt by attempt: with identity no candidate moves the pitch; without,
    // some do.
    const auto movedPitches = [&session, &only] (const Intent& request)
    {
        // All 48 attempts share one prepared request. Each moved pitch adds 1, since the bool
        // converts to int.
        const auto prepared = prepareCompositionRequest (session, request, Operation::Variate, 1);
        int moved = 0;
        for (int attempt = 0; attempt < 48; ++attempt)
            moved += composeAttempt (session, request, prepared, attempt, {}).candidate.roles[1].notes.at (0).pitch !=
                     only.pitch;
        return moved;
    };
    EXPECT_EQ (movedPitches (intent), 0);
    intent.identity = false;
    EXPECT_GT (movedPitches (intent), 0);
}

TEST (RoleVariation, RefusesARoleVariationTooSmallToHear)
{
    auto session = sessionWithResult();
    auto intent = session.intent;
    intent.dimensions = { false, false, true, false }; // velocity within 0.2, length within 0.3 %
    // At 0.01 the shape changes are too small to count as distinct, so the call fails with
    // noVariation.
    intent.distance = 0.01f;
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, intent, Operation::Variate, {}, 1); }), noVariation);

    intent.distance = 0.9f;
    // An empty failure text means the variation completed.
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, intent, Operation::Variate, {}, 1); }), "");
}

TEST (RoleVariation, MustDifferFromEverySavedVersionOfTheRole)
{
    auto session = sessionWithResult();
    auto intent = session.intent;
    intent.distance = 0.6f;
    const auto first = composeEnsemble (session, intent, Operation::Variate, {}, 1);

    // Saved as an earlier version, the same variation no longer counts as new.
    session.candidates = { session.composition, first };
    const auto second = composeEnsemble (session, intent, Operation::Variate, {}, 1);
    EXPECT_FALSE (sameNotes (second.roles[1].notes, first.roles[1].notes));

    // A saved idea whose other roles differ is not an earlier version of this one.
    auto unrelated = first;
    unrelated.roles[0].notes.front().velocity += 1;
    session.candidates = { unrelated };
    const auto third = composeEnsemble (session, intent, Operation::Variate, {}, 1);
    // The result equals first, so the same inputs repeat the same variation when no saved version
    // of the role stands in the way.
    EXPECT_TRUE (sameNotes (third.roles[1].notes, first.roles[1].notes));
}

TEST (RoleVariation, PollsTheCancellationTestInsideTheVariation)
{
    const auto session = sessionWithResult();
    auto intent = session.intent;
    std::size_t polls = 0;
    // The test counts calls and never cancels, so the full run completes.
    const CancelTest counting = [&polls]
    {
        ++polls;
        return false;
    };
    composeEnsemble (session, intent, Operation::Variate, counting, -1);
    const auto notes = session.composition.roles[0].notes.size() + session.composition.roles[1].notes.size() +
                       session.composition.roles[2].notes.size();
    // Once per attempt, and once for every note walked in it.
    EXPECT_GT (polls, 48u * 3u);
    // The upper bound allows, for each of the 48 attempts, one poll plus at most one per note
    // across all three roles.
    EXPECT_LE (polls, 48u * (notes + 1));

    std::size_t left = 100;
    // The test returns false 100 times and true on the 101st call, which must abort the run with
    // "Cancelled".
    const CancelTest soon = [&left] { return left-- == 0; };
    EXPECT_EQ (test::failureText ([&] { composeEnsemble (session, intent, Operation::Variate, soon, -1); }),
               "Cancelled");
}
} // namespace
} // namespace quorelle
