/*
 * Renders SourcePanel and AdvancedDrawer into images and checks colours at computed pixel
 * positions: played and unplayed level bars, the MIDI-only tint, the frame under drag hover, and
 * the drawer's veil and sheet. The click test calls mouseUp directly and counts how often onClick
 * fires. LoadedPanel supplies the shared starting state, which each test then changes before
 * taking its snapshot.
 */
#include "UiTestSupport.h"

#include "ui/drawer/AdvancedDrawer.h"
#include "ui/sourcepanel/SourcePanel.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace quorelle::ui
{
namespace
{

using test::coloursNear;
using test::mouseEvent;
using test::snapshot;

// The strip's opaque background, over which the expected translucent colours are composited.
const juce::Colour stripFace { 0xff08090c };

// A panel at the size the editor gives it, with an audio source of half level.
struct LoadedPanel : SourcePanel
{
    // Every waveform cell at 0.5 and both flags set, so each bar draws at half level with the
    // audio colours.
    LoadedPanel()
    {
        setSize (1140, 120);
        hasSource = true;
        hasAudio = true;
        waveform.fill (0.5f);
    }
};

TEST (SourcePanel, ThePlayedHalfOfTheLevelStripIsInTheAccent)
{
    LoadedPanel panel;
    panel.playPosition = 0.5f;
    const auto image = snapshot (panel);
    // sw = 1139 - 68 = 1071, bar step (1071 - 10) / 256 = 4.14: bar i is at 59 + 4.14 i.
    const auto barX = [] (int i) { return juce::roundToInt (59.0f + 4.14453125f * static_cast<float> (i) + 1.5f); };
    // Bars 0 to 127 lie left of the playhead at 0.5; bar 128 stands at about 591, on the playhead,
    // and is left out.
    for (const int i : { 0, 40, 127 })
        EXPECT_TRUE (coloursNear (image.getPixelAt (barX (i), 66), palette::accent)) << "bar " << i;
    // Bars past the playhead keep the plain text colour at 72 % over the face.
    for (const int i : { 129, 200, 255 })
        EXPECT_TRUE (coloursNear (image.getPixelAt (barX (i), 66), stripFace.overlaidWith (palette::text.withAlpha (0.72f))))
            << "bar " << i;
    // The playhead itself at 59 + 0.5 x 1061 = 589.5, which JUCE rounds to the even 590.
    EXPECT_TRUE (coloursNear (image.getPixelAt (590, 52), palette::accentHover));
}

TEST (SourcePanel, LevelBarsShowTheirLevelAndMidiOnlySourcesTheAccentTint)
{
    LoadedPanel panel;
    panel.hasAudio = false;
    panel.waveform.fill (0.0f);
    panel.waveform[100] = 1.0f;
    const auto image = snapshot (panel);
    // Bar 100 is at 59 + 414.45 + 1.5 = 474.95, rounded to 475.
    const auto x = juce::roundToInt (59.0f + 4.14453125f * 100.0f + 1.5f);
    const auto tint = stripFace.overlaidWith (palette::accent.withAlpha (0.65f));
    // Full level spans 28 units around y 66; a silent cell still shows 3 %.
    EXPECT_TRUE (coloursNear (image.getPixelAt (x, 53), tint));
    // Rows 53 and 78 both lie inside 66 ± 14, the extent of a full-level bar.
    EXPECT_TRUE (coloursNear (image.getPixelAt (x, 78), tint));
    // Eight units to the right is bar 102 (483.2 rounds to 483), a silent bar: 3 % of 28 is 0.84
    // units around row 66, so row 65 is lit while row 60 stays plain face.
    EXPECT_GT (image.getPixelAt (x + 8, 65).getRed(), stripFace.getRed() + 20);
    EXPECT_TRUE (coloursNear (image.getPixelAt (x + 8, 60), stripFace));
}

TEST (SourcePanel, OnlyTheUpperAreaOpensTheChooserAndNeverWhileBusy)
{
    struct Case
    {
        float y;
        bool busy;
        int clicks;
    };
    // Row 105 still opens the chooser and 105.5 no longer does; being busy blocks it even in the
    // upper area.
    const Case cases[] = { { 20.0f, false, 1 }, { 105.0f, false, 1 }, { 105.5f, false, 0 },
                           { 110.0f, false, 0 }, { 20.0f, true, 0 } };
    for (const auto& c : cases)
    {
        LoadedPanel panel;
        panel.busy = c.busy;
        int clicks = 0;
        panel.onClick = [&clicks] { ++clicks; };
        const juce::Point<float> at { 400.0f, c.y };
        // Only a release is sent, with no press before it; the expected counts hold without one.
        panel.mouseUp (mouseEvent (panel, at, at));
        EXPECT_EQ (clicks, c.clicks) << "y " << c.y << " busy " << c.busy;
    }
    // A panel with no onClick set must take a click in the upper area without failing.
    SourcePanel unwired;
    unwired.mouseUp (mouseEvent (unwired, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
}

TEST (SourcePanel, DragHoverLightsTheFrameInTheAccent)
{
    LoadedPanel panel;
    // Accepts the accent at any strength: strong red, more than twice the green.
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 120 && c.getRed() > 2 * c.getGreen(); };
    // The top edge at (600, 0) carries no orange frame without a source, a translucent orange one
    // once loaded, and the full accent under drag hover.
    panel.hasSource = false;
    EXPECT_FALSE (isOrange (snapshot (panel).getPixelAt (600, 0)));
    panel.hasSource = true;
    const auto loaded = snapshot (panel).getPixelAt (600, 0);
    EXPECT_TRUE (isOrange (loaded)) << loaded.toDisplayString (true);
    EXPECT_LT (loaded.getFloatAlpha(), 0.9f);
    panel.dragHover = true;
    const auto hovered = snapshot (panel);
    EXPECT_TRUE (coloursNear (hovered.getPixelAt (600, 0), palette::accent, 8));
    // The face is tinted: accent at 10 % on an otherwise transparent panel.
    EXPECT_NEAR (hovered.getPixelAt (600, 44).getFloatAlpha(), 0.1f, 0.015f);
}

TEST (AdvancedDrawer, VeilsTheEditorAndFramesItsSheet)
{
    // At 1180 by 820, (20, 20) lies on the veil, the centre on the sheet, and (590, 229) on the
    // sheet's orange top edge.
    AdvancedDrawer drawer;
    drawer.setSize (1180, 820);
    const auto image = snapshot (drawer);
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 20), juce::Colours::black.withAlpha (0.8f), 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (590, 390), palette::surface, 2));
    const auto edge = image.getPixelAt (590, 229);
    EXPECT_TRUE (edge.getRed() > 120 && edge.getRed() > 2 * edge.getGreen()) << edge.toDisplayString (true);
}

} // namespace
} // namespace quorelle::ui
