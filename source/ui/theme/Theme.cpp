/*
 * Implements the editor's look and feel by overriding JUCE's draw calls for buttons, toggles,
 * combo boxes, labels and sliders. Each draw call reads the component's properties ("primary",
 * "pill", "accentOutline", "roleColour", "icon", "useFilmstrip") to pick a variant, takes colours
 * from the palette and fonts from uiFont. The constructor takes handles onto the process-wide
 * decoded artwork and parses its own logo, then registers palette colours for the stock combo
 * boxes, popup menus, text editors and slider text boxes. Knob and fader drawing pick a filmstrip
 * frame from the value's proportion and fall back to vector drawing when an image is null.
 * Disabled controls fade by multiplying their colours' alpha.
 */
#include "ui/theme/Theme.h"

#include "ui/theme/ButtonIcons.h"
#include "ui/theme/PanelFrame.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeArtwork.h"
#include "ui/theme/UiFont.h"

#include <algorithm>
#include <cmath>

namespace quorelle::ui
{

namespace
{

// Near-black brown: the text on the orange face of a primary button.
const juce::Colour primaryTextColour { 0xff1e0c02 };

// Alpha multipliers for a disabled control; the primary button's orange face fades slightly
// further than the ordinary faces and outlines.
constexpr float disabledAlpha = 0.35f;
constexpr float disabledPrimaryAlpha = 0.32f;

// Reads a boolean component property; a component without it counts as false.
bool flag (const juce::Component& component, const char* name)
{
    return static_cast<bool> (component.getProperties().getWithDefault (name, false));
}

// Reads an integer component property, or fallback when the component does not have it.
int integer (const juce::Component& component, const char* name, int fallback)
{
    return static_cast<int> (component.getProperties().getWithDefault (name, fallback));
}

// The colour picked by the button's "roleColour" property, with -1 passed on when the property is
// absent.
juce::Colour buttonRoleColour (const juce::Component& button)
{
    return roleColour (integer (button, "roleColour", -1));
}

// Fills a circle given by its centre and diameter, so the thumb rings below are sized by diameter
// rather than by a corner.
void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
}

} // namespace

Theme::Theme()
{
    // The copies are handles onto the pixels decoded once per process; the first theme constructed
    // is the one that waits for that decoding.
    const auto& artwork = sharedThemeArtwork();
    knobFilmstrip = artwork.knobFilmstrip;
    faderFilmstrip = artwork.faderFilmstrip;
    knobScale = artwork.knobScale;
    logo = createLogo();

    using namespace palette;
    // Fully transparent, so a slider's text box draws neither an outline nor a background of its
    // own.
    const juce::Colour clear { 0x00000000 };
    setColour (juce::ComboBox::backgroundColourId, surface);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, outline);
    setColour (juce::PopupMenu::backgroundColourId, surface);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.24f));
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::TextEditor::backgroundColourId, panel);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, outline);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Slider::textBoxOutlineColourId, clear);
    setColour (juce::Slider::textBoxBackgroundColourId, clear);
}

// Releases the logo and the image handles; the shared artwork keeps its own references, so the
// pixels stay for any later theme.
Theme::~Theme()
{
    logo.reset();
    knobScale = {};
    faderFilmstrip = {};
    knobFilmstrip = {};
}

void Theme::drawLogo (juce::Graphics& g, juce::Rectangle<float> area, float opacity) const
{
    // A logo whose vector data did not parse is null and draws nothing.
    if (logo != nullptr)
        logo->drawWithin (g, area, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, opacity);
}

void Theme::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                  bool down)
{
    using namespace palette;
    const auto bounds = panelFrame (button.getWidth(), button.getHeight());
    // Pill buttons get a slightly rounder corner, 6 pixels instead of 5.
    const auto corner = flag (button, "pill") ? 6.0f : 5.0f;
    const auto role = buttonRoleColour (button);
    const auto enabled = button.isEnabled();

    // A primary button is an orange vertical gradient with a lighter rim; it ignores the toggle
    // state, the role colour and keyboard focus, and returns before the ordinary drawing.
    if (flag (button, "primary"))
    {
        auto top = highlighted ? accentHover : accent;
        // Pressing darkens the bottom of the gradient more, by 0.25 instead of 0.14.
        auto bottom = accent.darker (down ? 0.25f : 0.14f);
        if (! enabled)
        {
            top = top.withMultipliedAlpha (disabledPrimaryAlpha);
            bottom = bottom.withMultipliedAlpha (disabledPrimaryAlpha);
        }
        g.setGradientFill (juce::ColourGradient::vertical (top, bounds.getY(), bottom, bounds.getBottom()));
        g.fillRoundedRectangle (bounds, corner);
        // The rim drops from 0.85 to 0.25 alpha when disabled, on top of the faded fill.
        g.setColour (accentHover.withAlpha (enabled ? 0.85f : 0.25f));
        g.drawRoundedRectangle (bounds, corner, 1.2f);
        return;
    }

    // The ordinary fill is chosen in order: toggled on gives the role colour at 0.2 alpha, else an
    // accentOutline button gets it at 0.11, else the plain surface; pressing then brightens it by
    // 0.1, hovering by 0.05, and a disabled button multiplies its alpha by 0.35.
    const auto on = button.getToggleState();
    auto fill = on ? role.withAlpha (0.2f) : flag (button, "accentOutline") ? role.withAlpha (0.11f) : surface;
    if (down)
        fill = fill.brighter (0.1f);
    else if (highlighted)
        fill = fill.brighter (0.05f);
    if (! enabled)
        fill = fill.withMultipliedAlpha (disabledAlpha);
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, corner);

    // The outline is emphasised, in the full role colour and 1.4 thick, while the button is on or
    // it or a child has keyboard focus; otherwise an accentOutline button has a 0.75-alpha role
    // line and the rest a faint brightened outline.
    const auto emphasised = on || button.hasKeyboardFocus (true);
    auto line = emphasised                           ? role
                : flag (button, "accentOutline") ? role.withAlpha (0.75f)
                                                     : outline.brighter (0.12f);
    if (! enabled)
        line = line.withMultipliedAlpha (disabledAlpha);
    g.setColour (line);
    g.drawRoundedRectangle (bounds, corner, emphasised ? 1.4f : 1.0f);
}

void Theme::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Primary buttons use 15-point bold in near-black; the others 11.5 points, turning bold and
    // the brightened role colour while toggled on.
    const auto primary = flag (button, "primary");
    const auto on = button.getToggleState();
    g.setFont (primary ? uiFont (15.0f, juce::Font::bold) : uiFont (11.5f, on ? juce::Font::bold : juce::Font::plain));

    auto colour = primary ? primaryTextColour : on ? buttonRoleColour (button).brighter (0.15f) : palette::text;
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (disabledAlpha);
    g.setColour (colour);

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto text = button.getButtonText();
    // A button without the "icon" property draws only its text, centred with 4 pixels off each
    // side and 1 off top and bottom; the clamps keep the size at zero for buttons narrower than
    // those margins.
    const auto iconId = integer (button, "icon", icon::none);

    if (iconId == icon::none)
    {
        g.drawFittedText (text, 4, 1, std::max (width - 8, 0), std::max (height - 2, 0), juce::Justification::centred,
                          1);
        return;
    }

    // The glyph's top-left corner lies 7 pixels above the vertical centre; with no text it also
    // lies 7 left of the horizontal centre, else 9 from the left edge. A 100 by 30 button without
    // text puts it at (43, 8).
    const auto top = static_cast<float> (height) * 0.5f - 7.0f;
    const auto left = text.isEmpty() ? static_cast<float> (width) * 0.5f - 7.0f : 9.0f;
    drawButtonGlyph (g, iconId, { left, top }, on);

    // Beside an icon the text is centred in the span from x 27 to 5 pixels short of the right
    // edge.
    if (text.isNotEmpty())
        g.drawFittedText (text, 27, 0, std::max (width - 32, 0), height, juce::Justification::centred, 1);
}

void Theme::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    using namespace palette;
    const auto bounds = button.getLocalBounds();
    // The box column is 18 pixels wide, or the whole width of a narrower button; the label takes
    // what is left to its right.
    const auto column = std::min (18, bounds.getWidth());
    const auto label = bounds.withTrimmedLeft (column);
    const auto on = button.getToggleState();

    constexpr int box = 13;
    // Integer division centres the 13-pixel box: an 18-pixel column and a 24-pixel height give
    // offsets of 2 and 5.
    const auto boxX = static_cast<float> (bounds.getX() + (column - box) / 2);
    const auto boxY = static_cast<float> (bounds.getY() + (bounds.getHeight() - box) / 2);
    g.setColour (on ? accent : outline.brighter (0.15f));
    g.drawRoundedRectangle (boxX, boxY, static_cast<float> (box), static_cast<float> (box), 2.5f, 1.2f);
    if (on)
    {
        g.setColour (accent);
        // When on, a 7-pixel accent square is filled 3 pixels inside the box.
        g.fillRoundedRectangle (boxX + 3.0f, boxY + 3.0f, 7.0f, 7.0f, 1.5f);
    }

    // Disabling dims only the label; the box keeps its colours.
    g.setColour (button.isEnabled() ? text : textDim);
    g.setFont (uiFont (11.5f, juce::Font::plain));
    g.drawFittedText (button.getButtonText(), label, juce::Justification::centredLeft, 1);
}

// JUCE's arrow-button rectangle is ignored: the face covers the whole box less half a pixel each
// side, and the chevron is drawn 16 pixels from the right edge, centred vertically.
void Theme::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    using namespace palette;
    const juce::Rectangle<float> face (0.5f, 0.5f, static_cast<float> (width - 1), static_cast<float> (height - 1));
    g.setColour (surface);
    g.fillRoundedRectangle (face, 5.0f);
    // The outline turns to the accent while the box or a child has keyboard focus.
    g.setColour (box.hasKeyboardFocus (true) ? accent : outline.brighter (0.08f));
    g.drawRoundedRectangle (face, 5.0f, 1.0f);

    const auto ax = static_cast<float> (width - 16);
    const auto ay = static_cast<float> (height) / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (ax - 4.0f, ay - 2.0f);
    arrow.lineTo (ax, ay + 2.5f);
    arrow.lineTo (ax + 4.0f, ay - 2.0f);
    g.setColour (accent);
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font Theme::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (12.5f, juce::Font::plain);
}

juce::Font Theme::getLabelFont (juce::Label& label)
{
    // JUCE draws every label in the font this returns, so answering 12 plain
    // for all would undo the fonts the editor gives its names, badges and
    // captions: only a label still in JUCE's default font gets the theme's.
    static const juce::Font juceLabelDefault { 15.0f };
    if (label.getFont() == juceLabelDefault)
        return uiFont (12.0f, juce::Font::plain);
    return label.getFont();
}

void Theme::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                              float startAngle, float endAngle, juce::Slider&)
{
    using namespace palette;
    // Everything is drawn in a square of the smaller side, centred in the given area.
    const auto size = static_cast<float> (std::min (width, height));
    const auto x0 = static_cast<float> (x) + (static_cast<float> (width) - size) / 2.0f;
    const auto y0 = static_cast<float> (y) + (static_cast<float> (height) - size) / 2.0f;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The scale image sits behind the knob at 0.45 opacity; opacity goes back to 1 so the knob
    // frame and arcs are drawn opaque.
    if (knobScale.isValid())
    {
        g.setOpacity (0.45f);
        g.drawImage (knobScale, { x0, y0, size, size }, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }

    if (knobFilmstrip.isValid())
    {
        // The proportion picks one of 128 frames, rounded and clamped to 0..127: 0.25 gives 31.75,
        // so frame 32. Frames are 250-pixel squares stacked down the image, so frame n starts at
        // row n times 250, and the chosen one is scaled to 72 % of the square, centred.
        const auto frame = juce::jlimit (0, knobFrames - 1, juce::roundToInt (position * (knobFrames - 1)));
        const auto knob = 0.72f * size;
        const auto inset = (size - knob) / 2.0f;
        g.drawImage (knobFilmstrip, juce::roundToInt (x0 + inset), juce::roundToInt (y0 + inset),
                     juce::roundToInt (knob), juce::roundToInt (knob), 0, frame * knobFrameSize, knobFrameSize,
                     knobFrameSize);
    }

    const juce::Point<float> centre { x0 + size / 2.0f, y0 + size / 2.0f };
    // Both arcs run 4 pixels inside the square's edge.
    const auto radius = size / 2.0f - 4.0f;
    juce::Path track;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, endAngle, true);
    g.setColour (outline.brighter (0.1f));
    g.strokePath (track, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // The value arc grows from the start angle in proportion: halfway between a start of -2.5 and
    // an end of 2.5 radians is 0, straight up.
    const auto angle = startAngle + position * (endAngle - startAngle);
    juce::Path value;
    value.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, startAngle, angle, true);
    g.setColour (accent);
    g.strokePath (value, juce::PathStrokeType (2.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Angles run clockwise from twelve o'clock, as for addCentredArc, hence sine for x and minus
    // cosine for y.
    const juce::Point<float> thumb { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    g.setColour (accent.withAlpha (0.35f));
    fillCircle (g, thumb, 9.0f);
    g.setColour (accentHover);
    fillCircle (g, thumb, 4.0f);
}

void Theme::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                              juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The value's proportion along the slider from valueToProportionOfLength; JUCE's sliderPos
    // arguments are not used by either drawing path.
    const auto proportion = static_cast<float> (slider.valueToProportionOfLength (slider.getValue()));

    // The filmstrip is used only when the slider has the "useFilmstrip" property, the image
    // decoded and the width is positive; otherwise the plain vector fader.
    if (flag (slider, "useFilmstrip") && faderFilmstrip.isValid() && width > 0)
    {
        const auto frame = juce::jlimit (0, faderFrames - 1, juce::roundToInt (proportion * (faderFrames - 1)));
        const auto imageWidth = faderFilmstrip.getWidth();
        // Frames are stacked vertically, each a 150th of the image's height; a frame is scaled to
        // the slider's width keeping its aspect, capped at the slider's height and centred
        // vertically. A 522 by 102 frame in a 261-wide slider is drawn 51 high.
        const auto frameHeight = faderFilmstrip.getHeight() / faderFrames;
        const auto drawnHeight = std::min (static_cast<float> (frameHeight) * static_cast<float> (width)
                                               / static_cast<float> (imageWidth),
                                           static_cast<float> (height));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (faderFilmstrip, x,
                     juce::roundToInt (static_cast<float> (y) + (static_cast<float> (height) - drawnHeight) / 2.0f),
                     width, juce::roundToInt (drawnHeight), 0, frame * frameHeight, imageWidth, frameHeight);
        return;
    }
    drawPlainFader (g, x, y, width, height, proportion);
}

void Theme::drawPlainFader (juce::Graphics& g, int x, int y, int width, int height, float proportion) const
{
    using namespace palette;
    // The track is inset 6 pixels at each end, at least 4 long however narrow the slider, 4 thick
    // and centred vertically.
    const auto left = static_cast<float> (x) + 6.0f;
    const auto length = static_cast<float> (std::max (width - 12, 4));
    const auto middle = static_cast<float> (y) + static_cast<float> (height) / 2.0f;

    g.setColour (outline.brighter (0.15f));
    g.fillRoundedRectangle (left, middle - 2.0f, length, 4.0f, 2.0f);
    g.setColour (accent);
    // The accent fill and the two-ring thumb both end at proportion times the track length from
    // its left end.
    g.fillRoundedRectangle (left, middle - 2.0f, length * proportion, 4.0f, 2.0f);

    const juce::Point<float> thumb { left + length * proportion, middle };
    g.setColour (accent.withAlpha (0.28f));
    fillCircle (g, thumb, 15.0f);
    g.setColour (accentHover);
    fillCircle (g, thumb, 10.0f);
}

} // namespace quorelle::ui
