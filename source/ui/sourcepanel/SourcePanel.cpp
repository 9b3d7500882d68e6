/*
 * Paints the source strip and turns clicks on its upper part into onClick. paint draws the frame,
 * which is highlighted while files hover, then the icon tile, headline and info line. Next comes
 * either a 256-bar level overview, with the played part in the accent and a playhead, or a drop
 * hint when no source is loaded. Four stat boxes go below. Heights and left offsets are fixed;
 * widths follow the panel's width.
 */
#include "ui/sourcepanel/SourcePanel.h"

#include "ui/theme/PanelFrame.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include <algorithm>

namespace quorelle::ui
{

namespace
{

const juce::Colour stripFace { 0xff08090c };
constexpr float stripLeft = 54.0f, stripTop = 48.0f, stripHeight = 36.0f;
// The bars start 5 units inside the strip, are centred on the strip's middle (48 + 36 / 2 = 66),
// and at full level leave 4 units free above and below.
constexpr float barsLeft = 59.0f, barsMiddle = 66.0f, barsMaxHeight = 28.0f;

// A fixed 34 x 26 tile at (18, 12). busy strengthens the fill and softens the outline and glyph.
void drawIconTile (juce::Graphics& g, bool busy)
{
    using palette::accent;
    g.setColour (accent.withAlpha (busy ? 0.35f : 0.16f));
    g.fillRoundedRectangle (18.0f, 12.0f, 34.0f, 26.0f, 6.0f);
    g.setColour (accent.withAlpha (busy ? 0.45f : 0.95f));
    g.drawRoundedRectangle (18.0f, 12.0f, 34.0f, 26.0f, 6.0f, 1.3f);
    constexpr float heights[] = { 4.0f, 8.0f, 11.0f, 7.0f, 4.0f };
    for (int i = 0; i < 5; ++i)
        g.drawVerticalLine (juce::roundToInt (27.0f + 4.0f * static_cast<float> (i)), 25.0f - heights[i] / 2.0f,
                            25.0f + heights[i] / 2.0f);
}

} // namespace

SourcePanel::~SourcePanel() = default;

void SourcePanel::mouseUp (const juce::MouseEvent& event)
{
    // Clicks are ignored while busy, and on the stat-box row below clickAreaBottom.
    if (busy || event.position.y > clickAreaBottom)
        return;
    if (onClick)
        onClick();
}

void SourcePanel::paint (juce::Graphics& g)
{
    using namespace palette;
    const auto frame = panelFrame (getWidth(), getHeight());
    // The strip runs from x 54 to 14 units short of the frame's right edge.
    const auto stripWidth = frame.getWidth() - 68.0f;

    g.setColour (dragHover ? accent.withAlpha (0.1f) : panel);
    g.fillRoundedRectangle (frame, 10.0f);
    // The outline is full accent while dragging, half-alpha accent with a source loaded, and plain
    // otherwise.
    g.setColour (dragHover ? accent : hasSource ? accent.withAlpha (0.5f) : outline);
    g.drawRoundedRectangle (frame, 10.0f, dragHover ? 2.0f : 1.0f);

    drawIconTile (g, busy);

    g.setColour (text);
    g.setFont (uiFont (15.5f, juce::Font::bold));
    // While files hover, the headline gives way to the drop prompt.
    g.drawFittedText (dragHover ? juce::String ("Release to analyse audio / MIDI") : headline, 64, 9, 760, 20,
                      juce::Justification::centredLeft, 1);
    g.setColour (textDim);
    g.setFont (uiFont (11.0f, juce::Font::plain));
    g.drawFittedText (infoLine, 64, 28, 760, 15, juce::Justification::centredLeft, 1);

    g.setColour (stripFace);
    g.fillRoundedRectangle (stripLeft, stripTop, stripWidth, stripHeight, 5.0f);
    g.setColour (outline.withAlpha (0.75f));
    g.drawRoundedRectangle (stripLeft, stripTop, stripWidth, stripHeight, 5.0f, 1.0f);

    if (hasSource)
    {
        // 256 cells share the strip width minus 10 units. For example, stripWidth 522 gives a step
        // of 2.0 and bars 1.5 wide; bars never get thinner than 1.2 units.
        const auto step = (stripWidth - 10.0f) / 256.0f;
        const auto barWidth = std::max (step - 0.5f, 1.2f);
        const auto idle = hasAudio ? text.withAlpha (0.72f) : accent.withAlpha (0.65f);
        for (int i = 0; i < 256; ++i)
        {
            // Levels clamp to 0.03..1, so a silent cell still shows a 0.84-unit sliver and no bar
            // leaves the strip.
            const auto level = barsMaxHeight * juce::jlimit (0.03f, 1.0f, waveform[static_cast<std::size_t> (i)]);
            // Cell i counts as played once playPosition reaches i / 256, so 0.5 colours cells 0 to
            // 128.
            const auto played = playPosition >= 0.0f && playPosition >= static_cast<float> (i) / 256.0f;
            g.setColour (played ? accent : idle);
            g.fillRect (barsLeft + step * static_cast<float> (i), barsMiddle - level / 2.0f, barWidth, level);
        }
        if (playPosition >= 0.0f && playPosition <= 1.0f)
        {
            g.setColour (accentHover);
            // The playhead uses the bars' scale and spans y 49 to 83, just inside the strip's 48
            // to 84.
            g.drawVerticalLine (juce::roundToInt (barsLeft + playPosition * (stripWidth - 10.0f)), 49.0f, 83.0f);
        }
    }
    else
    {
        g.setColour (textDim.withAlpha (0.45f));
        g.setFont (uiFont (11.5f, juce::Font::plain));
        g.drawText ("Drop an audio or MIDI file here",
                    juce::Rectangle<int> (54, 48, juce::roundToInt (stripWidth), 36), juce::Justification::centred,
                    true);
    }

    // Four columns across the frame width minus 32 units. Each box is 8 units narrower than its
    // column, so a frame 432 wide gives columns of 100 and boxes of 92.
    const auto column = (frame.getWidth() - 32.0f) / 4.0f;
    const auto boxWidth = column - 8.0f;
    const juce::String* const stats[] = { &keyText, &bpmText, &lengthText, &moodText };
    for (int j = 0; j < 4; ++j)
    {
        const auto x = 16.0f + column * static_cast<float> (j);
        g.setColour (surface.withAlpha (0.75f));
        g.fillRoundedRectangle (x, 90.0f, boxWidth, 23.0f, 4.0f);
        g.setColour (outline.withAlpha (0.7f));
        g.drawRoundedRectangle (x, 90.0f, boxWidth, 23.0f, 4.0f, 0.8f);
        g.setColour (accent);
        g.fillEllipse (x + 9.0f, 99.0f, 5.0f, 5.0f);

        g.setColour (hasSource ? text : textDim);
        // Key and tempo are bold; length and mood are plain.
        g.setFont (uiFont (11.5f, j < 2 ? juce::Font::bold : juce::Font::plain));
        // Text starts 20 units in, after the dot, and keeps 6 units free on the right; the width
        // never goes below 0.
        const auto textWidth = std::max (std::max (juce::roundToInt (boxWidth) - 20, 0) - 6, 0);
        g.drawFittedText (*stats[j], juce::roundToInt (x) + 20, 90, textWidth, 23, juce::Justification::centredLeft,
                          1);
    }
}

} // namespace quorelle::ui
