#pragma once

// The look the help overlay and the workspace share: the whole editor dimmed
// behind one rounded card with an accent outline.

#include <juce_graphics/juce_graphics.h>

namespace quorelle::ui
{

// Dims `bounds`, paints the card inset from it by insetX and insetY, and
// answers the card's rectangle.
juce::Rectangle<float> paintOverlayCard (juce::Graphics& g, juce::Rectangle<int> bounds, int insetX, int insetY);

} // namespace quorelle::ui
