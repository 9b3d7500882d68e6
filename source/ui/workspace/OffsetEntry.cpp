/*
 * Checks a typed beat offset for finiteness and range while still in beats, then rounds it to
 * ticks with llround.
 */
#include "ui/workspace/OffsetEntry.h"

#include "engine/timeline/Timebase.h"

#include <cmath>

namespace quorelle::ui
{

std::optional<std::int64_t> offsetTicksFromBeats (double beats)
{
    if (! std::isfinite (beats) || beats < 0.0 || beats > maxOffsetBeats)
        return std::nullopt;
    return static_cast<std::int64_t> (std::llround (beats * static_cast<double> (ticksPerQuarter)));
}

std::optional<std::int64_t> offsetFieldTicks (const juce::String& text)
{
    // The field's text goes through the same check as a beat value.
    return offsetTicksFromBeats (text.getDoubleValue());
}

} // namespace quorelle::ui
