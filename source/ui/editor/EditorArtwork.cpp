// The artwork behind the controls: the header, the captions, the framed strips
// and boxes and the role card frames, all in design units.

#include "ui/editor/QuorelleEditor.h"

#include "ui/theme/ButtonIcons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include "ui/editor/EditorLayout.h"

namespace
{

namespace palette = quorelle::ui::palette;

// Returns its argument unchanged, and every palette colour drawn here passes through it.
juce::Colour colour (juce::Colour plain)
{
    return plain;
}

// The last drawText argument ellipsizes a line that is too long for its area instead of letting it
// spill past.
void text (juce::Graphics& g, const juce::String& line, float height, bool bold, juce::Colour textColour,
           juce::Rectangle<int> area, juce::Justification justification = juce::Justification::centredLeft)
{
    g.setFont (quorelle::ui::uiFont (height, bold ? juce::Font::bold : juce::Font::plain));
    g.setColour (textColour);
    g.drawText (line, area, justification, true);
}

void framedBox (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour outline)
{
    g.setColour (colour (palette::panel));
    g.fillRoundedRectangle (area, corner);
    g.setColour (outline);
    // Reducing the area by half a unit keeps the one-unit stroke inside the filled shape.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

} // namespace

void QuorelleEditor::paint (juce::Graphics& g)
{
    // The background fills the whole component before the transform is applied, so it covers every
    // pixel at any scale.
    g.fillAll (colour (palette::background));
    // One factor, taken from the width, scales both axes, so every later coordinate is in design
    // units. A window twice the design width draws everything twice as large, and each later
    // painter draws over the earlier ones.
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / quorelle::ui::designWidth));
    paintHeader (g);
    paintStrips (g);
    paintCards (g);
    paintMacroBox (g);
}

void QuorelleEditor::paintHeader (juce::Graphics& g) const
{
    // The gradient runs to y 54, past the 52-unit band, so the band's bottom edge comes close to
    // the background colour.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff13151a), 0.0f, 0.0f, colour (palette::background), 0.0f, 54.0f, false));
    g.fillRect (0, 0, 1180, 52);
    theme.drawLogo (g, { 20.0f, 12.0f, 188.0f, 26.0f }, 1.0f);
    g.setColour (colour (palette::outline).brighter (0.25f));
    // A one-unit divider between the logo, which ends at x 208, and the title at x 230.
    g.fillRect (218, 15, 1, 22);
    text (g, "QUORELLE", 16.0f, true, colour (palette::text), { 230, 14, 112, 24 });
    text (g, "INTELLIGENT MIDI INSTRUMENT", 10.5f, false, colour (palette::textDim), { 344, 16, 240, 20 });
    g.setColour (colour (palette::accent).withAlpha (0.75f));
    // An accent rule under the header, from x 16 to x 1164.
    g.fillRect (16, 52, 1148, 1);
}

void QuorelleEditor::paintStrips (juce::Graphics& g) const
{
    const auto dim = colour (palette::textDim);
    text (g, "TRACK ROLE", 10.0f, true, dim, { 20, 194, 236, 14 });
    text (g, "OUTPUTS", 10.0f, true, dim, { 270, 194, 134, 14 });
    text (g, "ENSEMBLE LOGIC", 10.0f, true, dim, { 418, 194, 454, 14 });

    framedBox (g, { 20.0f, 258.0f, 1140.0f, 42.0f }, 8.0f, colour (palette::outline));
    text (g, "MOOD", 10.0f, true, dim, { 32, 269, 44, 20 });
    text (g, "BLEND", 10.0f, true, dim, { 614, 269, 46, 20 });
    text (g, "FEEL", 10.0f, true, dim, { 814, 269, 34, 20 });
    text (g, "SCALE", 10.0f, true, dim, { 994, 269, 42, 20 });

    framedBox (g, { 20.0f, 310.0f, 1140.0f, 108.0f }, 9.0f, colour (palette::accent).withAlpha (0.35f));
    text (g, "ENSEMBLE OVERVIEW", 12.0f, true, colour (palette::text), { 34, 320, 220, 18 });
    text (g, "How active MIDI voices interlock", 10.5f, false, dim, { 34, 338, 250, 14 });
    const char* const legend[] = { "A Anchor", "B Support", "C Accent" };
    for (int role = 0; role < 3; ++role)
    {
        // Legend entries step 86 units from x 34, putting the dots at 34, 120 and 206, with each
        // label 10 units to the right of its dot.
        const auto x = 34.0f + 86.0f * static_cast<float> (role);
        g.setColour (quorelle::ui::roleColour (role));
        g.fillEllipse (x, 359.0f, 7.0f, 7.0f);
        text (g, legend[role], 10.5f, true, quorelle::ui::roleColour (role),
              { juce::roundToInt (x) + 10, 355, 76, 15 });
    }

    text (g, "COMPLEMENTARY PARTS", 11.0f, true, colour (palette::text), { 20, 426, 175, 16 });
    text (g, "One shared composition plan  /  Drag any lane or button directly into your DAW", 10.5f, false, dim,
          { 202, 426, 600, 16 });
}

// Cards beyond the shown result's voice count (or, without a result, beyond
// the requested number of outputs) are drawn dimmed.
int QuorelleEditor::cardsInUse() const
{
    // With a result, its voice count decides. Otherwise the voice-count choice counts from zero,
    // so index 2 gives three cards, and a missing parameter gives one.
    if (shown.state->hasResult)
        return shown.state->composition.voiceCount;
    const auto* voices = processor.parameters.getRawParameterValue ("generate.voice_count");
    return voices != nullptr ? static_cast<int> (voices->load()) + 1 : 1;
}

void QuorelleEditor::paintCards (juce::Graphics& g) const
{
    const auto inUse = cardsInUse();
    for (int role = 0; role < 3; ++role)
    {
        // Cards step 385 units from x 20, so the three 370-wide cards sit at 20, 405 and 790 with
        // 15-unit gaps, and the last one ends at 1160.
        const auto x = 20.0f + 385.0f * static_cast<float> (role);
        const bool used = role < inUse;
        const auto tone = quorelle::ui::roleColour (role);
        // An unused card gets a 60% panel fill, a grey outline instead of its role tone, and a
        // fainter badge.
        g.setColour (colour (palette::panel).withAlpha (used ? 1.0f : 0.6f));
        g.fillRoundedRectangle (x, 446.0f, 370.0f, 172.0f, 9.0f);
        g.setColour (used ? tone.withAlpha (0.35f) : colour (palette::outline).withAlpha (0.55f));
        g.drawRoundedRectangle (x + 0.5f, 446.5f, 369.0f, 171.0f, 9.0f, 1.0f);
        // The badge sits in the card's top-right corner, 220 units in from its left edge.
        const juce::Rectangle<float> badge (x + 220.0f, 454.0f, 138.0f, 20.0f);
        g.setColour (tone.withAlpha (used ? 0.14f : 0.05f));
        g.fillRoundedRectangle (badge, 4.0f);
        g.setColour (tone.withAlpha (used ? 0.65f : 0.25f));
        g.drawRoundedRectangle (badge, 4.0f, 0.9f);
    }
}

void QuorelleEditor::paintMacroBox (juce::Graphics& g) const
{
    framedBox (g, { 20.0f, 628.0f, 1140.0f, 126.0f }, 9.0f, colour (palette::outline));
    const char* const titles[] = { "Groove", "Density", "Tension", "Deviation" };
    const char* const descriptions[] = { "Follows source\ngroove & kick.", "Note amount\nand activity.",
                                         "Harmonic colour\n& extensions.", "Variate reach\nwithin idea." };
    const auto dim = colour (palette::textDim);
    for (int k = 0; k < 4; ++k)
    {
        // Columns step 214 units, to 36, 250, 464 and 678. The dividers sit 204 units right of
        // each of the first three columns, at 240, 454 and 668.
        const auto x = 36 + 214 * k;
        text (g, titles[k], 13.5f, true, colour (palette::text), { x, 650, 96, 20 });
        g.setFont (quorelle::ui::uiFont (10.5f, juce::Font::plain));
        g.setColour (dim);
        // At most two lines are allowed, one for each half of a description on either side of its
        // line break.
        g.drawFittedText (descriptions[k], { x, 672, 98, 34 }, juce::Justification::topLeft, 2);
        if (k < 3)
        {
            g.setColour (colour (palette::outline).withAlpha (0.5f));
            g.drawVerticalLine (x + 204, 642.0f, 740.0f);
        }
    }
    g.setColour (colour (palette::outline).withAlpha (0.6f));
    // The stronger rule at x 886 closes the fourth column and sets the preview area apart on the
    // right.
    g.drawVerticalLine (886, 642.0f, 740.0f);

    text (g, "PREVIEW LEVEL", 10.5f, true, dim, { 904, 638, 160, 16 });
    text (g, "PHRASE MOTION & SWING", 10.5f, true, dim, { 904, 704, 220, 16 });

    g.setColour (colour (palette::outline).withAlpha (0.7f));
    g.drawHorizontalLine (793, 20.0f, 1160.0f);
    // The hint is right-justified so that it ends at x 1160, the right edge of the boxes above.
    text (g, "HOLD SHIFT / ALT FOR CONTROL INFO", 10.0f, false, dim, { 890, 795, 270, 20 },
          juce::Justification::centredRight);
}
