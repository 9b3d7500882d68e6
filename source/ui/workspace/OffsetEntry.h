#pragma once

// The start offset typed into the workspace's offset field.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quorelle::ui
{

// The largest offset the field takes, in beats.
inline constexpr double maxOffsetBeats = 1024.0;

// The offset in ticks of the field's text: its leading decimal number (0 when
// there is none) times 960, halves away from zero. Nothing for a number that
// is not finite or lies outside 0..1024 beats, tested before rounding so that
// 1024.0001 is refused rather than rounded onto the limit.
std::optional<std::int64_t> offsetTicksFromText (const juce::String& text);

} // namespace quorelle::ui
