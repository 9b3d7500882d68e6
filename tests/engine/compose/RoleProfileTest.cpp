/*
 * Checks the helpers that decide whether a role variation is kept. isDistinctVersion compares a
 * varied note list with an earlier one. variationPenalty scores a varied RoleProfile against its
 * base and drops it past fixed limits. roleProfile averages collision, onset and low-percussion
 * values over a role's notes, and earlierVersions picks which saved compositions count as earlier
 * versions of one role. The table labels show that note() takes start, end, pitch, velocity and an
 * optional channel.
 */
#include "engine/compose/RoleProfile.h"
#include "engine/compose/CollisionScore.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// One row holds a label for the failure message, the single note compared with the earlier note
// (960 to 1440, pitch 60, velocity 90), and whether the pair must count as distinct.
struct VersionCase
{
    const char* what;
    Note changed;
    bool distinct;
};

class DistinctVersions : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P (DistinctVersions, NeedsAnAudibleDifference)
{
    const std::vector<Note> earlier { note (960, 1440, 60, 90) };
    // The braces wrap the changed note in a one-element list, so each row compares two lists of
    // the same size.
    EXPECT_EQ (isDistinctVersion ({ GetParam().changed }, earlier), GetParam().distinct) << GetParam().what;
}

// The rows pin down each threshold. A start or end shifted 29 ticks is not enough and 30 is. A
// velocity change of 7 is not enough and 8 is. A pitch change counts, and a changed channel alone
// does not.
INSTANTIATE_TEST_SUITE_P (Table, DistinctVersions,
                          ::testing::Values (VersionCase { "the same note", note (960, 1440, 60, 90), false },
                                             VersionCase { "moved 29 ticks", note (989, 1469, 60, 90), false },
                                             VersionCase { "moved 30 ticks", note (930, 1410, 60, 90), true },
                                             VersionCase { "29 ticks longer", note (960, 1469, 60, 90), false },
                                             VersionCase { "30 ticks shorter", note (960, 1410, 60, 90), true },
                                             VersionCase { "7 softer", note (960, 1440, 60, 83), false },
                                             VersionCase { "8 louder", note (960, 1440, 60, 98), true },
                                             VersionCase { "another pitch", note (960, 1440, 61, 90), true },
                                             VersionCase { "another channel only", note (960, 1440, 60, 90, 5),
                                                           false }));

// The number of differing notes needed grows with the list. With 50 notes one changed pitch fails
// and a second change, here a velocity, passes. With 25 notes one change passes.
TEST (DistinctVersions, NeedsOneDifferingNoteInTwentyFiveOrAnotherCount)
{
    const auto earlier = test::evenNotes (50, 480, 240, 60);
    auto varied = earlier;
    varied[10].pitch = 62;
    EXPECT_FALSE (isDistinctVersion (varied, earlier)) << "50 notes need two differences";
    varied[40].velocity = 50;
    EXPECT_TRUE (isDistinctVersion (varied, earlier));

    const std::vector<Note> first25 (earlier.begin(), earlier.begin() + 25);
    auto one = first25;
    one[3].pitch = 59;
    EXPECT_TRUE (isDistinctVersion (one, first25)) << "25 notes need one";

    // A list one note shorter counts as distinct even though every note it keeps is unchanged.
    const std::vector<Note> fewer (earlier.begin(), earlier.end() - 1);
    EXPECT_TRUE (isDistinctVersion (fewer, earlier));
    // Two empty lists are not distinct versions of each other.
    EXPECT_FALSE (isDistinctVersion ({}, {}));
}

// A varied profile in collision, onset, lowPercussive order, as the formula below reads it, with
// its fit and whether variationPenalty must keep it.
struct PenaltyCase
{
    const char* what;
    RoleProfile varied;
    double variedFit;
    bool kept;
};

class ProfileLimits : public ::testing::TestWithParam<PenaltyCase>
{
};

TEST_P (ProfileLimits, DropVariationsThatSitWorseThanTheirBase)
{
    // The base profile has collision 0.2, onset 0.3 and low percussion 0.1, and 0.8 is passed
    // below as the fit it is measured against.
    const RoleProfile base { 0.2, 0.3, 0.1 };
    const auto& c = GetParam();
    const auto penalty = variationPenalty (c.varied, base, c.variedFit, 0.8);
    // An empty optional means the variation is dropped. A kept one carries a weighted rise over
    // the base, which can be negative.
    ASSERT_EQ (penalty.has_value(), c.kept) << c.what;
    if (penalty)
    {
        // For example, {0.23, 0.3, 0.1} gives 1.2 x 0.03 = 0.036, and the better-everywhere row
        // gives -0.12 - 0.025 - 0.075 = -0.22.
        EXPECT_DOUBLE_EQ (*penalty, 1.2 * (c.varied.collision - 0.2) + 0.25 * (c.varied.onset - 0.3) +
                                        0.75 * (c.varied.lowPercussive - 0.1))
            << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ProfileLimits,
                          ::testing::Values (PenaltyCase { "the same profile", { 0.2, 0.3, 0.1 }, 0.8, true },
                                             PenaltyCase {
                                                 "better everywhere pays less", { 0.1, 0.2, 0.0 }, 0.9, true },
                                             PenaltyCase { "slightly more collision", { 0.23, 0.3, 0.1 }, 0.8, true },
                                             PenaltyCase { "too much collision", { 0.24, 0.3, 0.1 }, 0.8, false },
                                             PenaltyCase { "slightly more onset", { 0.2, 0.34, 0.1 }, 0.8, true },
                                             PenaltyCase { "too much onset", { 0.2, 0.36, 0.1 }, 0.8, false },
                                             PenaltyCase { "slightly more kick", { 0.2, 0.3, 0.12 }, 0.8, true },
                                             PenaltyCase { "too much kick", { 0.2, 0.3, 0.13 }, 0.8, false },
                                             PenaltyCase { "slightly worse fit", { 0.2, 0.3, 0.1 }, 0.77, true },
                                             PenaltyCase { "much worse fit", { 0.2, 0.3, 0.1 }, 0.76, false }));

TEST (RoleProfile, AveragesCollisionOnsetAndLowPercussionOverTheRole)
{
    // The fixture has two default bars. Onset grid cell 24 sits at tick 960, so one cell spans 40
    // ticks.
    auto dna = TrackDnaBuilder().bars (2).build();
    dna.bars[0].onsetGrid[0] = 0.8f;      // tick 0
    dna.bars[0].onsetGrid[24] = 0.4f;     // tick 960
    dna.bars[0].percussiveGrid[0] = 0.6f; // tick 0
    dna.bars[0].percussiveGrid[24] = 0.2f;
    // Low notes add percussion at a groove confidence of 0.5; the 0.49 case below adds none.
    dna.grooveConfidence = 0.5;
    const auto session = test::sessionWith (dna);

    Composition composition;
    composition.voiceCount = 2;
    composition.roles[0].notes = { note (0, 1920, 61) };
    // The two notes start at ticks 0 and 960, so they read onset cells 0 and 24.
    composition.roles[1].notes = { note (0, 480, 48), note (960, 1440, 70) }; // only the first is low
    const auto profile = roleProfile (composition, 1, session);
    // Collision is the mean of collisionScore over the role's notes, with 0.45 as the last
    // argument. Role 0's pitch-61 note spans both notes, and the first score must be positive so
    // the mean is not trivially zero.
    const double firstCollision = collisionScore (composition.roles[1].notes[0], composition, 1, session, 0.45f);
    const double secondCollision = collisionScore (composition.roles[1].notes[1], composition, 1, session, 0.45f);
    EXPECT_GT (firstCollision, 0.0);
    EXPECT_DOUBLE_EQ (profile.collision, (firstCollision + secondCollision) / 2.0);
    EXPECT_DOUBLE_EQ (profile.onset, (static_cast<double> (0.8f) + static_cast<double> (0.4f)) / 2.0);
    // Only the pitch-48 note adds its percussive value of 0.6, yet the sum is still divided by
    // both notes, giving 0.3.
    EXPECT_DOUBLE_EQ (profile.lowPercussive, static_cast<double> (0.6f) / 2.0);

    auto unsure = session;
    unsure.analysis.grooveConfidence = 0.49;
    EXPECT_EQ (roleProfile (composition, 1, unsure).lowPercussive, 0.0) << "low notes count only on a sure groove";

    composition.roles[1].notes.pop_back();
    // Once the second note is removed, the onset mean is the first note's cell alone.
    EXPECT_DOUBLE_EQ (roleProfile (composition, 1, session).onset, static_cast<double> (0.8f)) << "divided by 1";
    // Role 2 holds no notes, and its collision comes back as 0.
    EXPECT_EQ (roleProfile (composition, 2, session).collision, 0.0) << "an empty role";
}

TEST (RoleProfile, FindsTheEarlierVersionsOfTheRole)
{
    auto session = test::sessionWith (TrackDnaBuilder().build());
    session.hasResult = true;
    auto& current = session.composition;
    current.sourceHash = session.analysis.hash;
    current.voiceCount = 2;
    current.length = session.analysis.length;
    current.family = 1;
    current.roles[0].notes = { note (0, 960, 48) };
    current.roles[0].controls = { { 0, 1, 1, 20 } };
    current.roles[1].notes = { note (480, 960, 60, 90, 2) };

    // same differs from current only in role 1, the role being varied, so it still counts as an
    // earlier version.
    auto same = current;
    same.roles[1].notes[0].pitch = 62;
    const auto variant = [&same] (auto change)
    {
        auto c = same;
        change (c);
        return c;
    };
    // A candidate is kept when its source hash, voice count, family, length, role 0 notes and role
    // 0 controls all match. Candidate 7 changes role 2, which lies beyond voiceCount 2, so it
    // still matches.
    session.candidates = {
        same,
        variant ([] (Composition& c) { c.sourceHash = "other"; }),
        variant ([] (Composition& c) { c.voiceCount = 3; }),
        variant ([] (Composition& c) { c.family = 2; }),
        variant ([] (Composition& c) { c.length += 1; }),
        variant ([] (Composition& c) { c.roles[0].notes[0].velocity = 91; }),
        variant ([] (Composition& c) { c.roles[0].controls[0].value = 21; }),
        variant ([] (Composition& c) { c.roles[2].notes = { note (0, 10, 90) }; }), // beyond the voices: ignored
        variant ([] (Composition& c) { c.roles[1].notes[0].pitch = 64; }),
    };
    Intent intent;
    intent.voices = 2;
    // The result holds pointers into session, current first and then the matching candidates in
    // list order. They dangle once session or its candidates vector is destroyed or reallocated.
    const auto versions = earlierVersions (session, intent, 1);
    ASSERT_EQ (versions.size(), 4u);
    EXPECT_EQ (versions[0], &current.roles[1]);
    EXPECT_EQ (versions[1], &session.candidates[0].roles[1]);
    EXPECT_EQ (versions[2], &session.candidates[7].roles[1]);
    EXPECT_EQ (versions[3], &session.candidates[8].roles[1]);
}
} // namespace
} // namespace quorelle
