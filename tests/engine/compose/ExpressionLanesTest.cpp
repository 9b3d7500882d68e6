/*
 * Tests buildExpressionLanes through a small fixture that switches lanes on and returns the role's
 * control events. The cases check that old controls are replaced, that each selected lane gets one
 * event every 1920 ticks plus a closing event at the region end, and that the lane returns to its
 * floor at each phrase start. They also check that values rise and then fall along the phrase and
 * shrink as motion drops. Expected values are worked out by hand from the sine and cosine arcs.
 */
#include "engine/compose/ExpressionLanes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorelle
{
namespace
{
// Holds the role, intent and plan that one build reads and writes, so a test can change the plan
// or intent between builds.
struct Lanes
{
    Role role;
    Intent intent;
    CompositionPlan plan;

    // Each call overwrites the expression switches and rebuilds into the same role. The returned
    // reference therefore shows the new events after the next build, so checks on one result must
    // finish before building again.
    const std::vector<ControlEvent>& build (std::int64_t region, int roleIndex, std::array<bool, 3> expression)
    {
        intent.expression = expression;
        buildExpressionLanes (role, intent, plan, region, roleIndex);
        return role.controls;
    }
};

TEST (ExpressionLanes, ReplaceTheControlsAndStayEmptyWhenNoneIsSelected)
{
    Lanes lanes;
    // A stale event that the build has to discard.
    lanes.role.controls = { { 0, 1, 7, 100 } };
    EXPECT_TRUE (lanes.build (7680, 0, { false, false, false }).empty());
}

TEST (ExpressionLanes, SitAtTheirFloorsWhereAPhraseStarts)
{
    Lanes lanes;
    lanes.plan.phrases = { 0, 3840, 7680 };
    // Role index 1 takes channel 5 from this list, which every event must carry.
    lanes.plan.channels = { 4, 5, 6 };
    const auto& controls = lanes.build (7680, 1, { true, true, true });
    // per lane: 0, 1920, 3840, 5760, then the closing event at 7680
    ASSERT_EQ (controls.size(), 15u);
    // Lanes come out in the order CC1, CC11, CC74, each with its own floor and closing value.
    const int controllers[] = { 1, 11, 74 };
    const int floors[] = { 18, 76, 54 };
    const int closings[] = { 0, 100, 64 };
    for (std::size_t lane = 0; lane < 3; ++lane)
    {
        // Events are grouped lane by lane, five per lane.
        const auto* events = &controls[lane * 5];
        const std::int64_t ticks[] = { 0, 1920, 3840, 5760, 7680 };
        for (std::size_t e = 0; e < 5; ++e)
        {
            EXPECT_EQ (events[e].tick, ticks[e]);
            EXPECT_EQ (events[e].channel, 5);
            EXPECT_EQ (events[e].controller, controllers[lane]);
        }
        EXPECT_EQ (events[0].value, floors[lane]);
        // Tick 3840 opens the second phrase, so the lane is back at its floor; tick 1920 lies
        // inside the first phrase and sits above it.
        EXPECT_EQ (events[2].value, floors[lane]);
        EXPECT_GT (events[1].value, floors[lane]);
        EXPECT_EQ (events[4].value, closings[lane]);
    }
}

TEST (ExpressionLanes, FollowThePhraseArcWithRoleAndMotionWeights)
{
    Lanes lanes;
    lanes.plan.phrases = { 0, 7680 };
    lanes.intent.motion = 1.0f; // g = 1
    const auto& v3 = lanes.build (7680, 2, { true, false, false });
    ASSERT_EQ (v3.size(), 5u);
    // d = 0.25, 0.5: rising sine; d = 0.75 just before the peak at 0.78
    EXPECT_EQ (v3[1].value, static_cast<int> (std::sin (0.25 / 0.78 * 3.141592653589793 / 2) * 52 + 18));
    EXPECT_EQ (v3[2].value, static_cast<int> (std::sin (0.5 / 0.78 * 3.141592653589793 / 2) * 52 + 18));
    // sin(0.75 / 0.78 × π / 2) × 52 + 18 ≈ 69.9, truncated to 69.
    EXPECT_EQ (v3[3].value, 69);

    lanes.plan.phrases = { 0, 1920 };
    // Region 2400 gives events at 0 and 1920, plus the closing one at 2400.
    const auto& falling = lanes.build (2400, 0, { false, true, false });
    // tick 1920 opens the last phrase (1920..2400) at d = 0: the floor again
    ASSERT_EQ (falling.size(), 3u);
    EXPECT_EQ (falling[1].value, 76);

    lanes.plan.phrases = { 0, 2000 };
    const auto& past = lanes.build (2000, 0, { false, false, true });
    // d = 1920 / 2000 = 0.96: cos((0.96 - 0.78) / 0.22 x pi / 2) x 0.7 + 0.3, times V1's 0.7
    const double g = 1.0 * 0.55 + 0.45;
    const double arc = std::cos ((0.96 - 0.78) / 0.22 * 3.141592653589793 / 2) * 0.7 + 0.3;
    // CC74 rises at most 48 above its floor of 54.
    EXPECT_EQ (past[1].value, static_cast<int> (arc * 0.7 * 48 * g + 54));
}

TEST (ExpressionLanes, ScaleWithMotion)
{
    Lanes lanes;
    lanes.plan.phrases = { 0, 7680 };
    lanes.intent.motion = 0.0f; // g = 0.45
    const auto& controls = lanes.build (7680, 2, { true, false, false });
    // About 51.9 × 0.45 + 18 ≈ 41.4, so motion 0 keeps under half the rise.
    EXPECT_EQ (controls[3].value, static_cast<int> (std::sin (0.75 / 0.78 * 3.141592653589793 / 2) * 52 * 0.45 + 18));
}

TEST (ExpressionLanes, GiveOneEventAndTheClosingOneOnAShortRegion)
{
    Lanes lanes;
    lanes.plan.phrases = { 0, 1920 };
    // Tick 1920 is the region end, so only the event at tick 0 precedes the closing one.
    const auto& controls = lanes.build (1920, 0, { false, false, true });
    ASSERT_EQ (controls.size(), 2u);
    EXPECT_EQ (controls[0].tick, 0);
    EXPECT_EQ (controls[0].value, 54);
    EXPECT_EQ (controls[1].tick, 1920);
    EXPECT_EQ (controls[1].value, 64);
}

TEST (ExpressionLanes, MarkEveryTwoBarsWithOnlyCC74)
{
    Lanes lanes;
    lanes.plan.phrases = { 0, 15360, 30720 };
    // Two phrases of 15360 ticks give 16 events, at every 1920 from 0 to 28800.
    const auto& controls = lanes.build (30720, 0, { false, false, true });
    ASSERT_EQ (controls.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ (controls[i].tick, static_cast<std::int64_t> (i) * 1920);
        EXPECT_EQ (controls[i].controller, 74);
        EXPECT_GE (controls[i].value, 54);
        EXPECT_LE (controls[i].value, 127);
    }
    EXPECT_EQ (controls[16].tick, 30720);
    EXPECT_EQ (controls[16].value, 64);
}
} // namespace
} // namespace quorelle
