#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdint>

namespace quorelle::ui
{

// Where tick t falls across area for a length of lengthTicks (> 0). The ratio
// is taken in double precision: 64-bit tick counts of long sessions lose too
// much in a float before the division.
inline float tickToX (juce::Rectangle<float> area, std::int64_t tick, std::int64_t lengthTicks)
{
    return area.getX()
           + area.getWidth() * static_cast<float> (static_cast<double> (tick) / static_cast<double> (lengthTicks));
}

// A note's left edge and width across area: at least minWidth units wide, so
// short notes stay visible, and clipped at the area's right edge.
inline juce::Range<float> noteExtent (juce::Rectangle<float> area, std::int64_t start, std::int64_t end,
                                      std::int64_t lengthTicks, float minWidth)
{
    const auto x = tickToX (area, start, lengthTicks);
    const auto width = std::min (std::max (tickToX (area, end, lengthTicks) - x, minWidth), area.getRight() - x);
    return { x, x + width };
}

} // namespace quorelle::ui
