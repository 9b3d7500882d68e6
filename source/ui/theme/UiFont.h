#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorelle::ui
{

// The one typeface of the editor: "Segoe UI" where it is installed, else the
// system's sans-serif (DejaVu Sans on Debian), so that bold and the metrics
// come from a real face rather than a synthesised fallback.
juce::Font uiFont (float height, int styleFlags);

} // namespace quorelle::ui
