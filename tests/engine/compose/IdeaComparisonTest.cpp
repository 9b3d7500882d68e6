/*
 * Tests compareIdeas, which gives six distances between two compositions, and requireDistinctIdea,
 * which fails with a fixed message when a new idea is too close to an earlier one. The worked
 * example traces each distance by hand. Later cases show which notes are compared, that register
 * is held to 1, and that two separated dimensions fail while three pass. Ideas from the same
 * family or from another analysis are never compared.
 */
#include "engine/compose/IdeaComparison.h"
#include "support/FailureText.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
using test::note;

// The exact text requireDistinctIdea must fail with.
const std::string sameIdea = "New Idea could not separate three measured musical dimensions under these locks. "
                             "Unlock roles or change settings.";

// One note list per role. voiceCount equals the number of lists, so only those roles are in use,
// and the shared sourceHash makes any two ideas comparable by default.
Composition idea (std::vector<std::vector<Note>> roles, std::int64_t phraseTicks = 15360, int family = 0)
{
    Composition c;
    c.sourceHash = "analysis";
    c.family = family;
    c.voiceCount = static_cast<int> (roles.size());
    c.plan.phraseTicks = phraseTicks;
    for (std::size_t r = 0; r < roles.size(); ++r)
        c.roles[r].notes = std::move (roles[r]);
    return c;
}

TEST (IdeaComparison, MeasuresSixDistances)
{
    // A: steps +2 +2, gaps 480 480, mean pitch 62, mean length 240, 3 notes.
    const auto a = idea ({ { note (0, 240, 60), note (480, 720, 62), note (960, 1200, 64) } });
    // B: steps +2, -5 and a second role's +7; gaps 480 960, 240; mean pitch 58.2; mean length 336; 5 notes.
    const auto b = idea ({ { note (0, 480, 60), note (480, 960, 62), note (1440, 1680, 57) },
                           { note (0, 240, 55), note (240, 480, 62) } },
                         11520);
    const auto d = compareIdeas (a, b);
    EXPECT_DOUBLE_EQ (d[IdeaDistance::interval], 2.0 / 3.0); // +2 = +2, +2 / -5, nothing / +7
    EXPECT_DOUBLE_EQ (d[IdeaDistance::gap], 2.0 / 3.0);      // 480 = 480, 480 / 960, nothing / 240
    // Mean pitches 62 and 296 / 5 = 59.2 give a gap of 2.8 semitones, divided by an octave.
    EXPECT_DOUBLE_EQ (d[IdeaDistance::reg], (62.0 - 296.0 / 5.0) / 12.0);
    // Mean lengths are 240 and 1680 / 5 = 336; the gap of 96 is divided by the larger mean.
    EXPECT_DOUBLE_EQ (d[IdeaDistance::duration], (1680.0 / 5.0 - 240.0) / (1680.0 / 5.0));
    // Phrase lengths 15360 and 11520 differ, which counts in full.
    EXPECT_EQ (d[IdeaDistance::phrase], 1.0);
    // 3 notes against 5: (5 − 3) / 5.
    EXPECT_DOUBLE_EQ (d[IdeaDistance::density], 2.0 / 5.0);

    EXPECT_EQ (compareIdeas (a, a), (IdeaDistances {})) << "an idea is no distance from itself";
    const auto empty = idea ({ {} });
    // Roles with no notes still give all zeros.
    EXPECT_EQ (compareIdeas (empty, empty), (IdeaDistances {}));
}

TEST (IdeaComparison, ComparesTheFirstSixteenStepsOfEachRoleInUse)
{
    auto a = idea ({ test::evenNotes (30, 480, 240, 60) });
    auto b = a;
    b.roles[0].notes[20].pitch = 70;                            // beyond the first 16 steps
    b.roles[1].notes = { note (0, 10, 90), note (10, 20, 20) }; // not in use
    EXPECT_EQ (compareIdeas (a, b)[IdeaDistance::interval], 0.0);
    // Moving note 16 changes only the step from note 15, the last of the sixteen compared, so 1 of
    // 16 steps differs.
    b.roles[0].notes[16].pitch = 70; // the 16th step
    EXPECT_DOUBLE_EQ (compareIdeas (a, b)[IdeaDistance::interval], 1.0 / 16.0);
    EXPECT_GT (compareIdeas (a, b)[IdeaDistance::reg], 0.0) << "register and the rest take every note";

    const auto far = idea ({ test::evenNotes (3, 480, 240, 96) });
    // Pitch 96 against 60 is three octaves apart, far past the cap.
    EXPECT_EQ (compareIdeas (a, far)[IdeaDistance::reg], 1.0) << "held to 1";
}

TEST (IdeaComparison, RequiresThreeSeparatedDimensionsFromAnotherFamily)
{
    const auto earlier = idea ({ test::evenNotes (8, 480, 240, 60) }, 15360, 1);
    auto close = earlier;
    close.family = 2;
    // A single pitch moved: too little to separate three dimensions.
    close.roles[0].notes[3].pitch = 61;
    EXPECT_EQ (test::failureText ([&] { requireDistinctIdea (close, earlier); }), sameIdea);

    auto twoApart = earlier; // the same line and gaps
    twoApart.family = 2;
    twoApart.plan.phraseTicks = 7680; // phrase
    for (auto& n : twoApart.roles[0].notes)
        n.end = n.start + 480; // duration
    EXPECT_EQ (test::failureText ([&] { requireDistinctIdea (twoApart, earlier); }), sameIdea);

    auto threeApart = twoApart;
    // Every pitch up 3 semitones gives register 3 / 12 = 0.25, the third separated dimension.
    for (auto& n : threeApart.roles[0].notes)
        n.pitch += 3; // register 0.25
    EXPECT_EQ (test::failureText ([&] { requireDistinctIdea (threeApart, earlier); }), "");

    // Same family or a different sourceHash skips the check, so no failure.
    auto sameFamily = close;
    sameFamily.family = earlier.family;
    EXPECT_EQ (test::failureText ([&] { requireDistinctIdea (sameFamily, earlier); }), "") << "not compared";
    auto otherAnalysis = close;
    otherAnalysis.sourceHash = "another analysis";
    EXPECT_EQ (test::failureText ([&] { requireDistinctIdea (otherAnalysis, earlier); }), "") << "not compared";
}
} // namespace
} // namespace quorelle
