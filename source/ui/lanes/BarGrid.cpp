/*
 * Draws the vertical lines behind a lane across lengthTicks. For each bar that starts before the
 * length it draws a bar line and, with numbers set, the bar's 1-based number above the area. It
 * then draws cell lines every gridTicks and beat lines every ticksPerBeat inside that bar. A bar
 * line or number is dropped when it would fall too close to the last one drawn, tracked in
 * lastLine and lastNumber across all bars. A whole cell or beat pass is dropped when its step
 * would be narrower than minSubdivisionGap. Every position comes from tickToX, so all lines share
 * one scale.
 */
#include "ui/lanes/BarGrid.h"

#include "ui/lanes/TickScale.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include <algorithm>

namespace quorelle::ui
{

namespace
{

// Lines closer than this (in units) would blur into a band.
constexpr float minLineGap = 3.0f;
// Each number is drawn 25 units wide, so the next one needs this much room after the last.
constexpr float minNumberGap = 27.0f;
// Keeps a number out of the last few units, where its 25-unit box would be cut off.
constexpr float numberRightMargin = 12.0f;
constexpr float minSubdivisionGap = 7.0f;

// Area 700 wide, length 7680, step 120 gives 700 * 120 / 7680 = 10.9 units, which is at least 7,
// so the step is drawn. A step of 0 or less is never drawn, so drawLinesEvery never loops without
// advancing.
bool stepIsVisible (juce::Rectangle<float> area, std::int64_t step, std::int64_t lengthTicks)
{
    return step > 0
           && area.getWidth() * static_cast<float> (static_cast<double> (step) / static_cast<double> (lengthTicks))
                  >= minSubdivisionGap;
}

void drawLinesEvery (juce::Graphics& g, juce::Rectangle<float> area, std::int64_t lengthTicks, const Bar& bar,
                     std::int64_t step, bool skipBeats)
{
    // A last bar that runs past lengthTicks stops at the length and draws nothing beyond the
    // scale.
    const auto stop = std::min (lengthTicks, bar.end);
    // Starts one step in, because the bar line already marks bar.start.
    for (auto t = bar.start + step; t < stop; t += step)
    {
        // With ticksPerBeat 480 and grid 120, the cell at 480 ticks into the bar is skipped; the
        // beat pass draws it brighter.
        if (skipBeats && bar.ticksPerBeat > 0 && (t - bar.start) % bar.ticksPerBeat == 0)
            continue;
        g.drawVerticalLine (juce::roundToInt (tickToX (area, t, lengthTicks)), area.getY(), area.getBottom());
    }
}

} // namespace

void drawBarGrid (juce::Graphics& g, juce::Rectangle<float> area, std::int64_t lengthTicks,
                  const std::vector<Bar>* bars, std::int64_t gridTicks, bool numbers)
{
    // A length of 0 has no scale to place lines on.
    if (bars == nullptr || bars->empty() || lengthTicks <= 0)
        return;
    g.setFont (uiFont (9.5f, juce::Font::plain));

    // Starts far to the left of any area, so the first bar always gets its line and its number.
    float lastLine = -100.0f, lastNumber = -100.0f;
    for (std::size_t n = 0; n < bars->size(); ++n)
    {
        const auto& bar = (*bars)[n];
        // Stops at the first bar that starts at or past the length; bars after it are not
        // examined.
        if (bar.start >= lengthTicks)
            break;
        const auto x = tickToX (area, bar.start, lengthTicks);

        // lastLine moves only when a line is drawn, so each gap is measured from the last visible
        // line.
        if (x - lastLine >= minLineGap)
        {
            g.setColour (palette::outline.withAlpha (0.85f));
            g.drawVerticalLine (juce::roundToInt (x), area.getY(), area.getBottom());
            lastLine = x;
        }
        if (numbers && x - lastNumber >= minNumberGap && x <= area.getRight() - numberRightMargin)
        {
            g.setColour (palette::textDim.withAlpha (0.85f));
            g.drawText (juce::String (n + 1), juce::roundToInt (x) + 3, juce::roundToInt (area.getY()) - 16, 25, 13,
                        juce::Justification::centredLeft, true);
            lastNumber = x;
        }
        // Cells are drawn before beats, so a beat line that shares a spot with a cell paints over
        // it.
        if (stepIsVisible (area, gridTicks, lengthTicks))
        {
            g.setColour (palette::outline.withAlpha (0.3f));
            drawLinesEvery (g, area, lengthTicks, bar, gridTicks, true);
        }
        // A bar without a beat length (a damaged record) gets its bar line only.
        if (stepIsVisible (area, bar.ticksPerBeat, lengthTicks))
        {
            g.setColour (palette::outline.withAlpha (0.4f));
            drawLinesEvery (g, area, lengthTicks, bar, bar.ticksPerBeat, false);
        }
    }
}

} // namespace quorelle::ui
