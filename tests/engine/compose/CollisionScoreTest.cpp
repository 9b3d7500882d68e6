#include "engine/compose/CollisionScore.h"
#include "support/PlainScans.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace quorelle
{
namespace
{
using test::note;
using test::plainCollisionScore;
using test::TrackDnaBuilder;

struct DissonanceCase
{
    int semitones;
    float tension;
    double expected; // for a full overlap
};

TEST (IntervalDissonance, WeighsSecondsSeventhsAndTheTritone)
{
    const DissonanceCase cases[] = {
        { 0, 0.5f, 0.0 },          { 1, 0.0f, 1.05 },         { 11, 0.0f, 1.05 },
        { 13, 0.0f, 1.05 },                           // a minor ninth still counts as a close second
        { 13, 1.0f, 1.05 - 0.25 }, { 14, 0.0f, 0.0 }, // a major ninth is no second or seventh
        { 23, 0.0f, 0.32 },                           // past the octave and a second: the low weight
        { 25, 0.0f, 0.32 },        { 25, 1.0f, 0.32 - 0.14 }, { 6, 0.0f, 0.35 },
        { 6, 1.0f, 0.35 - 0.16 }, // a tritone at tension 1 weighs 0.19
        { 18, 0.5f, 0.35 - 0.08 }, { 7, 0.0f, 0.0 },          { 28, 0.0f, 0.0 },
        { 29, 0.0f, 0.0 },         { 30, 0.0f, 0.0 }, // a tritone, a seventh and a second beyond 28 never count
        { 35, 0.0f, 0.0 },         { 37, 0.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (intervalDissonance (60, 60 + c.semitones, 480, 480, c.tension), c.expected)
            << c.semitones << " at " << c.tension;
        EXPECT_DOUBLE_EQ (intervalDissonance (60 + c.semitones, 60, 480, 480, c.tension), c.expected);
    }
    EXPECT_DOUBLE_EQ (intervalDissonance (60, 61, 240, 960, 0.0f), 1.05 * 0.25); // a quarter overlap
    EXPECT_DOUBLE_EQ (intervalDissonance (60, 61, 10, 0, 0.0f), 1.05 * 10);      // duration at least 1
    EXPECT_DOUBLE_EQ (intervalDissonance (60, 73, 480, 480, 4.0f), 0.08);        // floors at 0.08
    EXPECT_DOUBLE_EQ (intervalDissonance (60, 66, 480, 480, 4.0f), 0.05);        // and at 0.05
}

// A composition with V1 holding the given notes and V2 empty, under a logic.
Composition withAnchor (std::vector<Note> notes, int logic = EnsembleLogic::Interlock)
{
    Composition composition;
    composition.voiceCount = 2;
    composition.plan.ensembleLogic = logic;
    composition.roles[0].notes = std::move (notes);
    return composition;
}

TEST (CollisionScore, AddsUnisonsAndOnsetClashesWithOtherRoles)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    const auto composition = withAnchor ({ note (0, 960, 60) });

    // a unison over half the probe: 0.5 x 0.85, plus the clash of starts 79 ticks apart
    EXPECT_DOUBLE_EQ (collisionScore (note (79, 1039, 60), composition, 1, session, 0.5f), 881.0 / 960 * 0.85 + 0.34);
    EXPECT_DOUBLE_EQ (collisionScore (note (80, 1040, 60), composition, 1, session, 0.5f), 880.0 / 960 * 0.85);
    EXPECT_DOUBLE_EQ (collisionScore (note (80, 1040, 64), composition, 1, session, 0.5f), 0.0);
    EXPECT_DOUBLE_EQ (collisionScore (note (960, 1200, 61), composition, 1, session, 0.5f), 0.0); // touching only
    EXPECT_DOUBLE_EQ (collisionScore (note (0, 960, 60), composition, 0, session, 0.5f), 0.0);    // its own role

    const std::pair<int, double> clashes[] = {
        { EnsembleLogic::Layer, 0.02 },
        { EnsembleLogic::Interlock, 0.34 },
        { EnsembleLogic::Counterpoint, 0.14 },
        { EnsembleLogic::CallAndResponse, 0.14 },
    };
    for (const auto& [logic, clash] : clashes)
        EXPECT_DOUBLE_EQ (
            collisionScore (note (40, 1000, 67), withAnchor ({ note (0, 960, 60) }, logic), 1, session, 0.5f), clash)
            << logic;
}

TEST (CollisionScore, CountsOnlyRolesInUse)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    auto composition = withAnchor ({ note (0, 960, 60) });
    composition.roles[2].notes = { note (0, 960, 61) };
    composition.voiceCount = 2;
    EXPECT_DOUBLE_EQ (collisionScore (note (0, 960, 61), composition, 1, session, 0.0f), 1.05 + 0.34);
    composition.voiceCount = 3;
    EXPECT_DOUBLE_EQ (collisionScore (note (0, 960, 61), composition, 1, session, 0.0f), 1.05 + 0.34 + 0.85 + 0.34);
}

TEST (CollisionScore, HearsSourcesAtTheirOffsetButNotTheirDrums)
{
    const auto melodic = test::rawSource ({ note (0, 480, 61) }, 960);
    const auto drums = test::rawSource ({ note (0, 3840, 61, 100, 10) });
    const auto session = test::sessionWith (TrackDnaBuilder().build(), { melodic, drums });
    Composition composition;
    composition.voiceCount = 1;

    // overlap 960..1440 of a 960-tick probe; no unison or onset term against sources
    EXPECT_DOUBLE_EQ (collisionScore (note (960, 1920, 60), composition, 0, session, 0.0f), 1.05 * 0.5);
    EXPECT_DOUBLE_EQ (collisionScore (note (960, 1920, 61), composition, 0, session, 0.0f), 0.0);
    EXPECT_DOUBLE_EQ (collisionScore (note (0, 960, 60), composition, 0, session, 0.0f), 0.0);
}

TEST (CollisionScore, IndexedScansMatchThePlainScansBitForBit)
{
    std::mt19937_64 random (20240917);
    for (int fixture = 0; fixture < 40; ++fixture)
    {
        const std::int64_t region = 983040;
        std::vector<Source> sources;
        for (int s = 0; s < 3; ++s)
        {
            auto source = test::rawSource (test::randomNotes (random, 400, region / 2, s + 4, true),
                                           static_cast<std::int64_t> (random() % 4000));
            sources.push_back (source);
        }
        const auto session = test::sessionWith (TrackDnaBuilder().build(), sources);

        Composition composition;
        composition.voiceCount = 1 + fixture % 3;
        composition.plan.ensembleLogic = fixture % 4;
        for (std::size_t r = 0; r < 3; ++r)
        {
            composition.roles[r].notes = test::randomNotes (random, 300, region, static_cast<int> (r) + 1, true);
            // a role still being written is not in note order yet; the scans must agree on it too
            if (fixture % 5 == 4)
                std::shuffle (composition.roles[r].notes.begin(), composition.roles[r].notes.end(), random);
        }

        const CollisionIndex index (composition, session);
        for (int probe = 0; probe < 300; ++probe)
        {
            const auto start = static_cast<std::int64_t> (random() % region);
            const auto length = random() % 50 == 0 ? -static_cast<std::int64_t> (random() % 3)
                                                   : static_cast<std::int64_t> (random() % 4000) + 1;
            const auto n = note (start, start + length, 40 + static_cast<int> (random() % 40));
            const int role = static_cast<int> (random() % 3);
            const float tension = static_cast<float> (random() % 1000) / 1000.0f;
            const double plain = plainCollisionScore (n, composition, role, session, tension);
            // bit for bit: the same notes are added in the same order
            ASSERT_EQ (collisionScore (n, composition, role, session, tension, index), plain)
                << "fixture " << fixture << " probe " << probe;
            ASSERT_EQ (collisionScore (n, composition, role, session, tension), plain);
            // gathered once for the span, then judged for any pitch
            const SpanCollisions span (n.start, n.end, composition, role, session, index);
            ASSERT_EQ (span.score (n.pitch, tension), plain);
            auto other = n;
            other.pitch = 30 + static_cast<int> (random() % 70);
            ASSERT_EQ (span.score (other.pitch, tension),
                       plainCollisionScore (other, composition, role, session, tension));
        }
    }
}

TEST (CollisionScore, StopsWhereThePlainScanStopsEvenOnAnInvertedNote)
{
    // A note that ends before it starts stops the plain scan (it starts after the
    // probe ends) although it also ends before the probe starts; skipping it by
    // its end alone would reach the overlapping note behind it.
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    const auto composition = withAnchor ({ note (105, 100, 61), note (50, 102, 61) });
    const auto probe = note (101, 103, 60);
    EXPECT_EQ (plainCollisionScore (probe, composition, 1, session, 0.0f), 0.0);
    EXPECT_EQ (collisionScore (probe, composition, 1, session, 0.0f, CollisionIndex (composition, session)), 0.0);
}

TEST (CollisionScore, JumpsOverRunsOfEarlyNotesButNotPastWhereThePlainScanStops)
{
    // A held note, then a run of notes that end long before the probe.
    std::vector<Note> notes { note (0, 100000, 61) };
    for (int i = 0; i < 12; ++i)
        notes.push_back (note (i * 10, i * 10 + 5, 70));
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    auto composition = withAnchor (notes);
    const auto probe = note (20000, 20100, 60);
    EXPECT_DOUBLE_EQ (collisionScore (probe, composition, 1, session, 0.0f, CollisionIndex (composition, session)),
                      1.05);

    // An inverted note that starts after the probe (the plain scan stops
    // there) yet ends before it, so no jump lands on it; behind it, another
    // overlapping note that must not count.
    composition.roles[0].notes.push_back (note (50000, 10, 70));
    composition.roles[0].notes.push_back (note (1000, 60000, 61));
    EXPECT_EQ (plainCollisionScore (probe, composition, 1, session, 0.0f), 1.05);
    EXPECT_EQ (collisionScore (probe, composition, 1, session, 0.0f, CollisionIndex (composition, session)), 1.05);
}

TEST (CollisionScore, FallsBackToAFullScanForARoleThatOutgrewItsIndex)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    auto composition = withAnchor ({ note (0, 100, 70) });
    const CollisionIndex index (composition, session);
    // the stale reach (100) would skip the held note that now comes first
    composition.roles[0].notes = { note (0, 1000, 61), note (2000, 2100, 70) };
    EXPECT_DOUBLE_EQ (collisionScore (note (500, 900, 60), composition, 1, session, 0.0f, index), 1.05);

    CollisionIndex refreshed = index;
    refreshed.refreshRole (composition, 0);
    EXPECT_EQ (refreshed.role (0).size(), 2u);
    EXPECT_DOUBLE_EQ (collisionScore (note (500, 900, 60), composition, 1, session, 0.0f, refreshed), 1.05);
}
} // namespace
} // namespace quorelle
