/*
 * Dims the whole bounds, paints a panel-coloured rounded card inset from them with an accent
 * outline, and returns the card so callers lay their content inside it.
 */
#include "ui/theme/OverlayCard.h"

#include "ui/theme/Palette.h"

namespace quorelle::ui
{

juce::Rectangle<float> paintOverlayCard (juce::Graphics& g, juce::Rectangle<int> bounds, int insetX, int insetY)
{
    constexpr float backdropAlpha = 0.84f;
    constexpr float cardCorner = 14.0f;
    constexpr float cardOutline = 1.2f;

    g.setColour (juce::Colours::black.withAlpha (backdropAlpha));
    g.fillRect (bounds);
    // Bounds 800 x 600 with insets 40 and 30 give a 720 x 540 card at (40, 30).
    const auto card = bounds.reduced (insetX, insetY).toFloat();
    g.setColour (palette::panel);
    g.fillRoundedRectangle (card, cardCorner);
    g.setColour (palette::accent.withAlpha (0.75f));
    g.drawRoundedRectangle (card, cardCorner, cardOutline);
    return card;
}

} // namespace quorelle::ui
