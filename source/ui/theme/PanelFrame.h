#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorelle::ui
{

// The frame every face and outline is drawn in: the local bounds moved in by
// half a unit, so a one-unit outline lands on whole pixels at scale 1.
inline juce::Rectangle<float> panelFrame (int width, int height)
{
    return { 0.5f, 0.5f, static_cast<float> (juce::jmax (width - 1, 0)),
             static_cast<float> (juce::jmax (height - 1, 0)) };
}

} // namespace quorelle::ui
