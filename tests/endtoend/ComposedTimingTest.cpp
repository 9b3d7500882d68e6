// Where the composer places notes in time on real analyses of whole MIDI
// pieces: the parts swing the pairs that the source swings.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/compose/CandidateSearch.h"
#include "session/SessionCompression.h"
#include "session/SessionJsonReader.h"
#include "support/CaseNames.h"
#include "support/ComposerFixtures.h"
#include "support/GroovePieces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace quorelle
{
namespace
{
struct SwingCase
{
    const char* name;
    test::GroovePiece piece;
    double swing;
    std::int64_t pairTicks;
    std::set<std::int64_t> inQuarter; // where the parts' notes start within the quarter
};

class ComposedSwing : public ::testing::TestWithParam<SwingCase>
{
};

// On the sixteenth grid, unsearched (Euclidean feel, Layer), at full motion:
// the off-beats of the swung pairs move late by the share of the pair that
// the swing and the motion give, N(((swing - 0.5) x 0.6 + motion x 0.04) x pair).
TEST_P (ComposedSwing, PlaysTheOffBeatsOfThePairsTheSourceSwings)
{
    const auto& c = GetParam();
    const auto session = test::analysedSession ({ test::groovePiece (c.piece) });
    EXPECT_NEAR (session.analysis.swing, c.swing, 1e-6);
    EXPECT_EQ (session.analysis.swingPairTicks, c.pairTicks);

    Intent intent;
    intent.voices = 3;
    intent.mode = CreateMode::Arp;
    intent.rhythmFeel = RhythmFeel::Euclidean;
    intent.ensembleLogic = EnsembleLogic::Layer;
    intent.motion = 1.0f;
    const auto request = prepareCompositionRequest (session, intent, Operation::Generate, -1);
    std::set<std::int64_t> inQuarter;
    for (const auto& role : composeAttempt (session, intent, request, 0, {}).candidate.roles)
        for (const auto& n : role.notes)
            inQuarter.insert (n.start % 960);
    EXPECT_EQ (inQuarter, c.inQuarter);
}

constexpr double triplet = 2.0 / 3.0; // late evidence only reads just below it

INSTANTIATE_TEST_SUITE_P (
    Table, ComposedSwing,
    ::testing::Values (
        // N((1/6 x 0.6 + 0.04) x 960) = N(134.4): the off-beat eighth at 614.
        SwingCase { "eighths swung 66 %", test::eighthsSwungAt66(), triplet, 960, { 0, 240, 614, 720 } },
        // Straight: the motion alone moves the off-beat sixteenths, N(0.04 x 480) = 19.
        SwingCase { "straight eighths", test::straightEighths(), 0.5, 480, { 0, 259, 480, 739 } },
        // N((1/6 x 0.6 + 0.04) x 480) = N(67.2) on the off-beat sixteenths.
        SwingCase { "sixteenths in triplets", test::sixteenthsInTriplets(), triplet, 480, { 0, 307, 480, 787 } }),
    [] (const auto& testInfo) { return test::caseNameFrom (testInfo.param.name); });

// Whole requests at the default motion (0.55) under every seed's family: no
// part keeps a straight off-beat eighth over the swung blues, where they sit
// at 480 + N((1/6 x 0.6 + 0.55 x 0.04) x 960) = 597; over the straight blues
// they stay at 480.
TEST (ComposedSwing, WholeRequestsSwingTheEighthsOfASwungSourceOnly)
{
    const auto offBeatEighths = [] (const test::GroovePiece& piece)
    {
        std::map<std::int64_t, int> count; // notes by their tick in the quarter, around the off-beat eighth
        for (std::uint64_t seed = 1; seed <= 5; ++seed)
        {
            auto session = test::analysedSession ({ test::groovePiece (piece) });
            session.seed = seed;
            Intent intent;
            intent.voices = 3;
            intent.mode = CreateMode::Arp;
            const auto result = composeEnsemble (session, intent, Operation::Generate, {}, -1);
            for (int r = 0; r < result.voiceCount; ++r)
                for (const auto& n : result.roles[static_cast<std::size_t> (r)].notes)
                    if (n.start % 960 >= 400 && n.start % 960 < 700)
                        ++count[n.start % 960];
        }
        return count;
    };

    const auto swung = offBeatEighths (test::eighthsSwungAt66());
    EXPECT_GT (swung.count (597), 0u);
    for (const auto& [tick, notes] : swung)
        EXPECT_GE (std::abs (tick - 480), 35) << notes << " notes at " << tick;

    const auto straight = offBeatEighths (test::straightEighths());
    EXPECT_GT (straight.count (480), 0u);
    EXPECT_EQ (straight.count (597), 0u);
}

// The analysis is never stored: a restored session rebuilds it from its
// sources, swung pairs and all, and composes what it composed before.
TEST (ComposedSwing, KeepsTheSwungPairsThroughASessionRestore)
{
    auto session = test::analysedSession ({ test::groovePiece (test::eighthsSwungAt66()) });
    Intent intent;
    intent.voices = 3;
    intent.mode = CreateMode::Arp;
    session.intent = intent;
    const auto restored = sessionFromJsonText (writeSessionJsonText (session));
    EXPECT_EQ (restored.analysis.swingPairTicks, eighthPairTicks);
    EXPECT_EQ (composeEnsemble (restored, intent, Operation::Generate, {}, -1).id,
               composeEnsemble (session, intent, Operation::Generate, {}, -1).id);
}

} // namespace
} // namespace quorelle
