/*
 * Tests the conversion of seconds into timeline ticks, both from tick 0 (secondsToTicks) and from
 * a given start tick (ticksAfterSeconds). The caller's BPM holds until a tempo event in the map
 * changes it. At 120 BPM one second is 1920 ticks, so the 983040-tick region limit is 512 seconds.
 * Anything past that limit, negative, infinite or NaN must throw the one limit message.
 */
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TempoMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorelle
{
namespace
{
const std::vector<MetaEvent> noMap;

// 60 BPM from tick 1920 (1,000,000 microseconds per quarter).
const std::vector<MetaEvent> slowerAt1920 { makeTempoEvent (1920, 1000000) };

// Passes only when the conversion throws a runtime_error whose text is exactly the limit message;
// returning normally is recorded as a failure.
void expectRefused (const std::function<void()>& conversion)
{
    try
    {
        conversion();
        ADD_FAILURE() << "conversion was accepted";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ (error.what(), "Source exceeds the canonical timeline limit.");
    }
}

TEST (SecondsToTicks, ConvertsAtTheCallersTempoWithoutAMap)
{
    EXPECT_EQ (secondsToTicks (1.0, noMap, 120.0), 1920);
    EXPECT_EQ (secondsToTicks (0.0, noMap, 120.0), 0);
    EXPECT_EQ (secondsToTicks (512.0, noMap, 120.0), 983040) << "exactly the region limit is accepted";
}

TEST (SecondsToTicks, RoundsHalvesAwayFromZero)
{
    // 1/1920 s at 120 BPM is one tick; half of it rounds up, not to even.
    EXPECT_EQ (secondsToTicks (0.5 / 1920.0, noMap, 120.0), 1);
    // 2.5 ticks rounds to 3, where rounding to even would give 2.
    EXPECT_EQ (secondsToTicks (2.5 / 1920.0, noMap, 120.0), 3);
}

TEST (SecondsToTicks, RefusesEverythingOutsideTheRegionBeforeRounding)
{
    expectRefused ([] { secondsToTicks (512.0 + 1e-6, noMap, 120.0); });
    // 983040.4 ticks is past the limit, so it is refused before rounding could bring it back to
    // 983040.
    expectRefused ([] { secondsToTicks (983040.4 / 1920.0, noMap, 120.0); }); // not rounded down into range
    expectRefused ([] { secondsToTicks (-1e-9, noMap, 120.0); });             // even though it rounds to 0
    expectRefused ([] { secondsToTicks (std::numeric_limits<double>::infinity(), noMap, 120.0); });
    expectRefused ([] { secondsToTicks (std::nan (""), noMap, 120.0); });
}

TEST (SecondsToTicks, WalksTheTempoEventsOfTheMap)
{
    // The first 1920 ticks take one second at 120 BPM; the next second runs at 60 BPM, which is
    // 960 ticks, so the result is 2880.
    EXPECT_EQ (secondsToTicks (2.0, slowerAt1920, 120.0), 2880);
    EXPECT_EQ (secondsToTicks (0.5, slowerAt1920, 120.0), 960) << "before the event the caller's tempo holds";
}

TEST (SecondsToTicks, IgnoresMeterEventsAndKeepsTheTempoAtAZeroValue)
{
    const std::vector<MetaEvent> withMeter { makeMeterEvent (0, 7, 3), makeTempoEvent (1920, 1000000),
                                             makeMeterEvent (2000, 3, 2) };
    EXPECT_EQ (secondsToTicks (2.0, withMeter, 120.0), 2880);

    const std::vector<MetaEvent> zeroTempo { makeTempoEvent (960, 0) };
    // A zero tempo value at tick 960 changes nothing, so one second is still 1920 ticks.
    EXPECT_EQ (secondsToTicks (1.0, zeroTempo, 120.0), 1920);
}

TEST (TicksAfterSeconds, ReturnsAnAbsoluteTick)
{
    EXPECT_EQ (ticksAfterSeconds (0.5, 960, noMap, 120.0), 1920);
    EXPECT_EQ (ticksAfterSeconds (0.0, 4000, noMap, 120.0), 4000);
}

TEST (TicksAfterSeconds, AppliesATempoEventAtTheStartTick)
{
    EXPECT_EQ (ticksAfterSeconds (1.0, 1920, slowerAt1920, 120.0), 2880);
    EXPECT_EQ (ticksAfterSeconds (1.0, 0, slowerAt1920, 120.0), 1920);
    // Starting past the event, the whole second runs at 60 BPM: 2880 + 960 = 3840.
    EXPECT_EQ (ticksAfterSeconds (1.0, 2880, slowerAt1920, 120.0), 3840);
}

TEST (TicksAfterSeconds, SharesTheRegionLimit)
{
    EXPECT_EQ (ticksAfterSeconds (1.0, 983040 - 1920, noMap, 120.0), 983040);
    // 1.001 s is about 1921.9 ticks, which ends beyond 983040.
    expectRefused ([] { ticksAfterSeconds (1.001, 983040 - 1920, noMap, 120.0); });
    expectRefused ([] { ticksAfterSeconds (-1.0, 960, noMap, 120.0); });
    expectRefused ([] { ticksAfterSeconds (1.0, 960, noMap, 0.0); }); // a span at 0 BPM lasts forever
}
} // namespace
} // namespace quorelle
