/*
 * Writes controller events for a role's selected expression lanes. Each lane is sampled every 1920
 * ticks across the region. The value at each sample comes from where that tick sits in its
 * enclosing phrase, found with phraseAround, shaped by a rise-then-fall arc. That arc is scaled by
 * the role's weight, the intent's motion and the lane's range, and lifted by the lane's floor.
 * Each lane ends with its fixed close value at the region end.
 */
#include "engine/compose/ExpressionLanes.h"

#include "engine/analysis/GridLookup.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr std::int64_t laneStepTicks = 1920;
constexpr double arcRise = 0.78; // share of the phrase over which the arc rises
constexpr double arcFall = 0.22; // and the share over which it falls back
constexpr double pi = 3.14159265358979323846;

// One controller lane: `controller` is the MIDI controller number written into every event of the
// lane.
struct Lane
{
    int controller;
    double range;   // the arc's span above the floor before role and motion weights
    double floor;   // the value at a phrase start
    int closeValue; // the value at the region end
};

// Lane order must match intent.expression, because lane l is enabled by intent.expression[l].
constexpr std::array<Lane, 3> lanes { Lane { 1, 52.0, 18.0, 0 }, Lane { 11, 38.0, 76.0, 100 },
                                      Lane { 74, 48.0, 54.0, 64 } };

// Per-role scaling of the arc, indexed by roleIndex, so roleIndex must lie in 0..2 like the
// channel slot read below.
constexpr std::array<double, 3> roleWeights { 0.7, 0.85, 1.0 };

double phraseArc (double position)
{
    if (position < arcRise)
        return std::sin (position / arcRise * pi / 2.0);
    return std::cos ((position - arcRise) / arcFall * pi / 2.0) * 0.7 + 0.3;
}
} // namespace

void buildExpressionLanes (Role& role, const Intent& intent, const CompositionPlan& plan, std::int64_t regionTicks,
                           int roleIndex)
{
    role.controls.clear();
    // With no lane selected the role is left with no controls at all.
    if (std::none_of (intent.expression.begin(), intent.expression.end(), [] (bool on) { return on; }))
        return;

    const auto slot = static_cast<std::size_t> (roleIndex);
    // Motion 0 still gives 0.45 of the arc's span, and motion 1 gives all of it.
    const double motionGain = static_cast<double> (intent.motion) * 0.55 + 0.45;
    const double weight = roleWeights[slot];
    const int channel = plan.channels[slot];

    for (std::size_t l = 0; l < lanes.size(); ++l)
    {
        if (! intent.expression[l])
            continue;
        const auto& lane = lanes[l];
        for (std::int64_t tick = 0; tick < regionTicks; tick += laneStepTicks)
        {
            const auto phrase = phraseAround (plan.phrases, tick, regionTicks);
            // The max with 1 keeps a zero-length phrase from dividing by zero.
            const double position = static_cast<double> (tick - phrase.start) /
                                    static_cast<double> (std::max<std::int64_t> (1, phrase.end - phrase.start));
            // Example: CC1 for role 2 (weight 1.0) at motion 1 and the arc's peak gives 1 * 1 * 52
            // * 1 + 18 = 70.
            const double value = phraseArc (position) * weight * lane.range * motionGain + lane.floor;
            // The cast truncates toward zero before the value is held to the MIDI range 0..127.
            role.controls.push_back ({ tick, channel, lane.controller, std::clamp (static_cast<int> (value), 0, 127) });
        }
        // The close event sits at regionTicks, one past the last sample tick, so each lane ends on
        // a known value.
        role.controls.push_back ({ regionTicks, channel, lane.controller, lane.closeValue });
    }
}

} // namespace quorelle
