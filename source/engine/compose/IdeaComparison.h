#pragma once

#include "engine/records/CompositionRecords.h"

#include <array>

namespace quorelle
{

// How far apart two ideas are, each value 0 or more, in this order: melodic
// intervals and onset gaps (over the first 16 steps of each role), register,
// note length, phrase length and note count.
namespace IdeaDistance
{
enum : int
{
    interval = 0,
    gap,
    reg,
    duration,
    phrase,
    density
};
inline constexpr int count = 6;
} // namespace IdeaDistance

using IdeaDistances = std::array<double, IdeaDistance::count>;

// The distances of a new idea (first) from an earlier one, each over the roles
// in use of its own composition.
IdeaDistances compareIdeas (const Composition& newIdea, const Composition& earlier);

// A New Idea must stand apart from an earlier idea of another family made for
// the same analysis in at least three of the six distances (0.15 or more
// each); throws the user's message when it does not.
void requireDistinctIdea (const Composition& newIdea, const Composition& earlier);

} // namespace quorelle
