#pragma once

#include "engine/records/CompositionRecords.h"

#include <cstdint>

namespace quorelle
{

// Replaces the role's controls with the controller lanes the intent selects
// (CC1 modulation, CC11 expression, CC74 brightness, in that order): one value
// every 1920 ticks that rises over each phrase of the plan and falls back at its
// end, on the plan's channel of the role, and a closing value at the region end.
// The lanes follow one another; the list is not sorted by tick.
void buildExpressionLanes (Role& role, const Intent& intent, const CompositionPlan& plan, std::int64_t regionTicks,
                           int roleIndex);

} // namespace quorelle
