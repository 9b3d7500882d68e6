/*
 * Paints a translucent black veil over the whole component, then a rounded sheet at fixed
 * coordinates, filled with the surface colour and outlined in accent.
 */
#include "ui/drawer/AdvancedDrawer.h"

#include "ui/theme/Palette.h"

namespace quorelle::ui
{

void AdvancedDrawer::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> sheet (140.0f, 230.0f, 900.0f, 320.0f);
    g.fillAll (juce::Colours::black.withAlpha (0.8f));
    g.setColour (palette::surface);
    g.fillRoundedRectangle (sheet, 12.0f);
    g.setColour (palette::accent.withAlpha (0.85f));
    g.drawRoundedRectangle (sheet, 12.0f, 1.3f);
}

} // namespace quorelle::ui
