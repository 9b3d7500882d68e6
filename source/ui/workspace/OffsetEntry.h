#pragma once

// Start offsets typed in beats: the workspace's offset field and the drawer's
// corrections share the limit and the rounding.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quorelle::ui
{

// The largest offset the field takes, in beats.
inline constexpr double maxOffsetBeats = 1024.0;

// A start offset in beats to ticks (960 per beat, halves away from zero).
// Nothing for a number that is not finite or lies outside 0..1024 beats, tested
// before rounding so that 1024.0001 is refused rather than rounded onto the
// limit (and a huge number never reaches llround).
std::optional<std::int64_t> offsetTicksFromBeats (double beats);

// The offset in ticks of the field's text: its leading decimal number (0 when
// there is none), as above.
std::optional<std::int64_t> offsetFieldTicks (const juce::String& text);

} // namespace quorelle::ui
