#include "engine/timeline/TempoPrefixTable.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timeline.h"

#include "support/RandomDraw.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace quorelle
{
namespace
{
using test::Draw;

// The converted tick, or the failure text.
template <typename Conversion>
std::string outcome (Conversion convert)
{
    try
    {
        return std::to_string (convert());
    }
    catch (const std::runtime_error& error)
    {
        return std::string ("error: ") + error.what();
    }
}

// Maps as the analysis builds them (sorted by tick) with tempo and meter events
// mixed, repeated ticks, zero tempo values that only end a segment and events
// before tick 0 (a conductor moved left); now and then a map out of order, which
// the walk still takes event by event.
std::vector<MetaEvent> randomMap (Draw& draw)
{
    std::vector<MetaEvent> map;
    const auto count = draw.below (48);
    std::int64_t tick = -static_cast<std::int64_t> (draw.below (4)) * 960;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        if (draw.below (64) == 0)
            tick -= static_cast<std::int64_t> (draw.below (30000));
        else if (draw.below (4) != 0)
            tick += static_cast<std::int64_t> (draw.below (30000));
        const auto kind = draw.below (8);
        if (kind == 0)
            map.push_back (makeMeterEvent (tick, 3, 2));
        else if (kind == 1)
            map.push_back (makeTempoEvent (tick, 0));
        else
            map.push_back (makeTempoEvent (tick, static_cast<std::uint32_t> (200000 + draw.below (2800000))));
    }
    return map;
}

TEST (TempoPrefixTable, GivesTheSameTicksAndFailuresAsTheTempoWalk)
{
    Draw draw (20240611);
    int compared = 0;
    int failures = 0;
    for (int mapIndex = 0; mapIndex < 400; ++mapIndex)
    {
        const auto map = randomMap (draw);
        const auto bpm = draw.between (20.0, 300.0);
        const TempoPrefixTable table (map, bpm);

        for (int query = 0; query < 40; ++query)
        {
            // Starts on, just before and just after event ticks, and anywhere.
            std::int64_t start = static_cast<std::int64_t> (draw.below (600000)) - 2000;
            if (! map.empty() && draw.below (2) == 0)
                start = map[draw.below (map.size())].tick + static_cast<std::int64_t> (draw.below (3)) - 1;
            const double oddSeconds[] = { -draw.unit(), std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity() };
            const auto seconds = draw.below (10) == 0 ? oddSeconds[draw.below (3)] : draw.between (0.0, 400.0);

            const auto expected = outcome ([&] { return ticksAfterSeconds (seconds, start, map, bpm); });
            const auto actual = outcome ([&] { return table.ticksAfterSeconds (seconds, start); });
            ASSERT_EQ (actual, expected) << "map " << mapIndex << " query " << query;
            ++compared;
            failures += expected.rfind ("error: ", 0) == 0 ? 1 : 0;
        }
    }
    // Both outcomes were exercised in quantity.
    EXPECT_GT (failures, 400);
    EXPECT_GT (compared - failures, 8000);
}

TEST (TempoPrefixTable, MatchesTheWalkOnAFullConductorMap)
{
    // 4096 events, the most a conductor can carry.
    std::vector<MetaEvent> map;
    for (std::int64_t i = 0; i < 4096; ++i)
        map.push_back (i % 2 == 0 ? makeTempoEvent (i * 120, static_cast<std::uint32_t> (300000 + (i * 7919) % 900000))
                                  : makeMeterEvent (i * 120, 7, 3));
    const TempoPrefixTable table (map, 120.0);
    for (double seconds = 0.0; seconds < 120.0; seconds += 0.0232199546485261)
        for (const std::int64_t start : { std::int64_t { 0 }, std::int64_t { 960 }, std::int64_t { 245760 } })
            ASSERT_EQ (outcome ([&] { return table.ticksAfterSeconds (seconds, start); }),
                       outcome ([&] { return ticksAfterSeconds (seconds, start, map, 120.0); }))
                << seconds << " after " << start;
}

TEST (TempoPrefixTable, ConvertsKnownPositions)
{
    // 60 BPM from tick 1920 under a session tempo of 120.
    const std::vector<MetaEvent> map { makeTempoEvent (1920, 1000000) };
    const TempoPrefixTable table (map, 120.0);
    EXPECT_EQ (table.tickAtSeconds (2.0), 2880);
    EXPECT_EQ (table.ticksAfterSeconds (1.0, 1920), 2880);
    EXPECT_DOUBLE_EQ (table.secondsAtTick (1920), 1.0);

    const TempoPrefixTable empty ({}, 120.0);
    EXPECT_EQ (empty.ticksAfterSeconds (0.5, 960), 1920);
    EXPECT_EQ (empty.tickAtSeconds (512.0), 983040);
    EXPECT_THROW (
        {
            try
            {
                empty.tickAtSeconds (512.0001);
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ (error.what(), "Source exceeds the canonical timeline limit.");
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
} // namespace quorelle
