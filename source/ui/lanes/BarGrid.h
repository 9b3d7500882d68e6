#pragma once

#include "engine/records/AnalysisRecords.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace quorelle::ui
{

// The bar, beat and cell lines under a lane's notes over lengthTicks; with
// numbers set, the bar numbers in the 16 units above area too. Lines that would
// crowd closer than a few units are left out, so long sessions stay readable.
// Draws nothing without bars or with a length of 0.
void drawBarGrid (juce::Graphics& g, juce::Rectangle<float> area, std::int64_t lengthTicks,
                  const std::vector<Bar>* bars, std::int64_t gridTicks, bool numbers);

} // namespace quorelle::ui
