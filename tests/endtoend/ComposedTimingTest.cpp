// Where the composer places notes in time on real analyses of whole MIDI
// pieces: the parts swing the pairs that the source swings, and the end of the
// region never leaves a sliver of a note.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/compose/AttemptRandom.h"
#include "engine/compose/CandidateSearch.h"
#include "session/SessionCompression.h"
#include "session/SessionJsonReader.h"
#include "support/CaseNames.h"
#include "support/ComposerFixtures.h"
#include "support/GroovePieces.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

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

constexpr std::int64_t bar = 3840;
constexpr std::int64_t shortestPlacedNoteTicks = 80; // the step placer's floor for every note's length

std::vector<Intent> tailIntents()
{
    std::vector<Intent> intents;
    for (const auto& [mode, logic] : { std::pair { CreateMode::Arp, EnsembleLogic::Interlock },
                                       std::pair { CreateMode::Line, EnsembleLogic::Counterpoint },
                                       std::pair { CreateMode::Line, EnsembleLogic::CallAndResponse },
                                       std::pair { CreateMode::Arp, EnsembleLogic::Layer } })
    {
        Intent intent;
        intent.voices = 3;
        intent.mode = mode;
        intent.ensembleLogic = logic;
        intents.push_back (intent);
    }
    return intents;
}

// Eight bars of straight blues whose last chord rings `tail` ticks past the
// last bar line.
SessionState endingPastTheBarLine (std::int64_t tail, std::uint64_t seed)
{
    auto piece = test::straightEighths();
    piece.bars = 8;
    piece.tailTicks = tail;
    auto session = test::analysedSession ({ test::groovePiece (piece) });
    session.seed = seed;
    return session;
}

std::string noteText (const Note& n)
{
    return std::to_string (n.start) + "," + std::to_string (n.end) + "," + std::to_string (n.pitch) + "," +
           std::to_string (n.velocity) + "," + std::to_string (n.channel) + ";";
}

struct TailCase
{
    std::int64_t tail;
    // The first 24 hex digits of the SHA-256 of every attempt's notes that end
    // within the first seven bars, as composed before the tail's notes went.
    const char* firstSevenBars;
};

class ComposedTail : public ::testing::TestWithParam<TailCase>
{
};

// Every attempt of five seeds and four architectures and logics: no note ends
// with the region shorter than the placer's shortest note, a tail that holds
// such a note keeps its notes, and all but the last bar stays as it was (the
// last bar's notes may move: the onset search and the collisions look at the
// notes that the tail no longer holds).
TEST_P (ComposedTail, PlacesNoSliverOfANoteAtTheEnd)
{
    const auto& c = GetParam();
    std::string firstSevenBars;
    int startingInTheTail = 0;
    for (std::uint64_t seed = 1; seed <= 5; ++seed)
    {
        const auto session = endingPastTheBarLine (c.tail, seed);
        const auto length = session.analysis.length;
        ASSERT_EQ (length, 8 * bar + c.tail);
        for (const auto& intent : tailIntents())
        {
            const auto request = prepareCompositionRequest (session, intent, Operation::Generate, -1);
            for (int attempt = 0; attempt < attemptCount; ++attempt)
            {
                const auto candidate = composeAttempt (session, intent, request, attempt, {}).candidate;
                for (int r = 0; r < intent.voices; ++r)
                    for (const auto& n : candidate.roles[static_cast<std::size_t> (r)].notes)
                    {
                        EXPECT_FALSE (n.end == length && n.end - n.start < shortestPlacedNoteTicks)
                            << "seed " << seed << " attempt " << attempt << " V" << r + 1 << ": " << noteText (n);
                        if (n.end <= 7 * bar)
                            firstSevenBars += noteText (n);
                        if (n.start >= 8 * bar)
                            ++startingInTheTail;
                    }
                firstSevenBars += "|";
            }
        }
    }
    EXPECT_EQ (juce::SHA256 (firstSevenBars.data(), firstSevenBars.size()).toHexString().substring (0, 24),
               juce::String (c.firstSevenBars));
    if (c.tail >= shortestPlacedNoteTicks)
        EXPECT_GT (startingInTheTail, 0);
    else
        EXPECT_EQ (startingInTheTail, 0);
}

INSTANTIATE_TEST_SUITE_P (Table, ComposedTail,
                          ::testing::Values (TailCase { 1, "eff83222c3e7b99b104566f4" },
                                             TailCase { 30, "eff83222c3e7b99b104566f4" },
                                             TailCase { 60, "b14ff017ecaac699523112ad" },
                                             TailCase { 80, "b14ff017ecaac699523112ad" },
                                             TailCase { 240, "b14ff017ecaac699523112ad" }));

} // namespace
} // namespace quorelle
