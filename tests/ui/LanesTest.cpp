#include "UiTestSupport.h"

#include "ui/cards/DragButton.h"
#include "ui/lanes/BarGrid.h"
#include "ui/lanes/EnsembleOverview.h"
#include "ui/lanes/MidiLane.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorelle::ui
{
namespace
{

using test::canvas;
using test::coloursNear;
using test::mouseEvent;
using test::snapshot;

constexpr std::int64_t bar44 = 3840;

std::vector<Bar> barsOf (int count, std::int64_t ticksPerBeat = 960)
{
    std::vector<Bar> bars;
    for (int b = 0; b < count; ++b)
    {
        Bar bar;
        bar.start = b * bar44;
        bar.end = bar.start + bar44;
        bar.ticksPerBeat = ticksPerBeat;
        bars.push_back (bar);
    }
    return bars;
}

Note noteAt (std::int64_t start, std::int64_t end, int pitch, int velocity = 100)
{
    return { start, end, pitch, velocity, 1 };
}

bool hasColourNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (coloursNear (image.getPixelAt (x, y).withAlpha (1.0f), colour, tolerance))
                return true;
    return false;
}

int brightestChannel (const juce::Image& image)
{
    int brightest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = juce::Colours::black.overlaidWith (image.getPixelAt (x, y));
            brightest = std::max ({ brightest, (int) pixel.getRed(), (int) pixel.getGreen(), (int) pixel.getBlue() });
        }
    return brightest;
}

TEST (BarGrid, DrawsBarBeatAndCellLinesAtTheirStrengths)
{
    // One 4/4 bar over 160 units: a beat is 40 units, a 240-tick cell 10.
    const auto bars = barsOf (1);
    auto image = canvas (160, 20);
    {
        juce::Graphics g (image);
        drawBarGrid (g, { 0.0f, 0.0f, 160.0f, 20.0f }, bar44, &bars, 240, false);
    }
    for (int x = 0; x < 160; ++x)
    {
        const auto expected = x == 0 ? 0.85f : x % 40 == 0 ? 0.4f : x % 10 == 0 ? 0.3f : 0.0f;
        EXPECT_NEAR (image.getPixelAt (x, 10).getFloatAlpha(), expected, 0.01f) << "x " << x;
    }
}

TEST (BarGrid, ASpanTooNarrowForCellsOrBeatsDrawsOnlyBarLines)
{
    const auto bars = barsOf (4);
    auto image = canvas (100, 10);
    {
        juce::Graphics g (image);
        // 25 units a bar: a beat is 6.25 units, below the 7 the grid needs.
        drawBarGrid (g, { 0.0f, 0.0f, 100.0f, 10.0f }, 4 * bar44, &bars, 240, false);
    }
    for (int x = 0; x < 100; ++x)
        EXPECT_NEAR (image.getPixelAt (x, 5).getFloatAlpha(), x % 25 == 0 ? 0.85f : 0.0f, 0.01f) << "x " << x;
}

TEST (BarGrid, ZeroLengthOrZeroBeatLengthNeverDividesByZero)
{
    const auto bars = barsOf (2);
    auto empty = canvas (160, 20);
    {
        juce::Graphics g (empty);
        drawBarGrid (g, { 0.0f, 0.0f, 160.0f, 20.0f }, 0, &bars, 240, true);
        drawBarGrid (g, { 0.0f, 0.0f, 160.0f, 20.0f }, bar44, nullptr, 240, true);
    }
    for (int x = 0; x < 160; ++x)
        ASSERT_EQ (empty.getPixelAt (x, 10).getAlpha(), 0) << "x " << x;

    // A damaged bar without a beat length keeps its bar line and every cell line.
    const auto beatless = barsOf (1, 0);
    auto image = canvas (160, 20);
    {
        juce::Graphics g (image);
        drawBarGrid (g, { 0.0f, 0.0f, 160.0f, 20.0f }, bar44, &beatless, 240, false);
    }
    for (int x = 0; x < 160; ++x)
    {
        const auto expected = x == 0 ? 0.85f : x % 10 == 0 ? 0.3f : 0.0f;
        EXPECT_NEAR (image.getPixelAt (x, 10).getFloatAlpha(), expected, 0.01f) << "x " << x;
    }
}

// A role whose notes share one pitch spans 12 rows in a lane and 18 in the
// overview, and its note sits on its row: whole-number division of the row by
// the span would flatten it onto the bottom line.
TEST (NoteViews, AOnePitchRoleSitsOnItsRowOfTheMinimumSpan)
{
    MidiLane lane;
    lane.setSize (346, 68);
    lane.lengthTicks = bar44;
    lane.notes = { noteAt (0, bar44, 60) };
    EnsembleOverview overview;
    overview.setSize (840, 88);
    overview.voiceCount = 1;
    overview.lengthTicks = bar44;
    overview.roleNotes[0] = lane.notes;

    struct Case
    {
        juce::Component* view;
        juce::Point<int> onNote, belowNote;
    };
    // Lane: H = 67, the note's top at 61.5 - 57 / 12 = 56.75 (61.5 with whole rows).
    // Overview: A = (4.5, 19.5, 831, 65), the top at 84.5 - 5 - 2 / 18 x 57 = 73.17 (79.5).
    const Case cases[] = { { &lane, { 170, 58 }, { 170, 63 } }, { &overview, { 400, 75 }, { 400, 81 } } };
    for (const auto& c : cases)
    {
        const auto image = snapshot (*c.view);
        EXPECT_TRUE (coloursNear (image.getPixelAt (c.onNote.x, c.onNote.y).withAlpha (1.0f), palette::accent, 40));
        EXPECT_FALSE (
            coloursNear (image.getPixelAt (c.belowNote.x, c.belowNote.y).withAlpha (1.0f), palette::accent, 60));
    }
}

TEST (MidiLane, PitchesSpreadOverTheFullHeight)
{
    MidiLane lane;
    lane.setSize (346, 68);
    lane.roleIndex = 2;
    lane.lengthTicks = 2 * bar44;
    // Span 71 - 60 + 2 = 13 rows: the top note at 61.5 - 12 / 13 x 57 = 8.88.
    lane.notes = { noteAt (0, bar44, 60, 127), noteAt (bar44, 2 * bar44, 71, 127) };
    const auto image = snapshot (lane);
    EXPECT_TRUE (coloursNear (image.getPixelAt (250, 10), palette::roleV3, 6));
    EXPECT_TRUE (coloursNear (image.getPixelAt (80, 58), palette::roleV3, 6));
    EXPECT_FALSE (coloursNear (image.getPixelAt (80, 10), palette::roleV3, 60));
}

TEST (MidiLane, AShortNoteStaysVisible)
{
    MidiLane lane;
    lane.setSize (346, 68);
    lane.roleIndex = 1;
    lane.lengthTicks = 64 * bar44;
    lane.notes = { noteAt (32 * bar44, 32 * bar44 + 1, 60, 127) };
    const auto image = snapshot (lane);
    // x = 3.5 + 339 / 2 = 173: a 1-tick note is drawn 2.5 units wide.
    EXPECT_TRUE (coloursNear (image.getPixelAt (174, 58), palette::roleV2, 20));
}

TEST (MidiLane, LanesOutsideTheRequestedOutputsAreDimmed)
{
    for (const int role : { 1, 2 })
    {
        MidiLane lane;
        lane.setSize (346, 68);
        lane.roleIndex = role;
        lane.lengthTicks = bar44;
        lane.notes = { noteAt (0, bar44, 60, 127) };
        EXPECT_TRUE (hasColourNear (snapshot (lane), roleColour (role), 6)) << "role " << role;

        lane.active = false;
        const auto dimmed = snapshot (lane);
        EXPECT_FALSE (hasColourNear (dimmed, roleColour (role), 60)) << "role " << role;
        // Only the faint hint and outline remain, well below the text colour.
        EXPECT_LT (brightestChannel (dimmed), 90) << "role " << role;
        EXPECT_GT (brightestChannel (dimmed), 30) << "the hint is drawn";
    }
}

TEST (MidiLane, ThePlayheadStandsAtItsFraction)
{
    MidiLane lane;
    lane.setSize (346, 68);
    lane.lengthTicks = bar44;
    lane.notes = { noteAt (0, 100, 60) };
    lane.playPosition = 0.5f;
    const auto image = snapshot (lane);
    // A.x + A.w / 2 = 3.5 + 169.5 = 173.
    EXPECT_TRUE (coloursNear (image.getPixelAt (173, 30), juce::Colour (0xff08090c).overlaidWith (palette::text.withAlpha (0.85f))));
}

// How many drags the moves start: the press at (10, 10), each move measured from it.
template <typename DragSource>
int dragsFrom (DragSource& source, std::initializer_list<float> distances)
{
    int drags = 0;
    source.onDragStart = [&drags] { ++drags; };
    const juce::Point<float> press { 10.0f, 10.0f };
    source.mouseDown (mouseEvent (source, press, press));
    for (const auto distance : distances)
        source.mouseDrag (mouseEvent (source, press, press.translated (distance, 0.0f)));
    return drags;
}

TEST (DragThresholds, LaneAndButtonStartOneDragPerPressPastTheirDistance)
{
    struct Case
    {
        std::initializer_list<float> distances;
        int laneDrags;
        int buttonDrags;
    };
    const Case cases[] = {
        { { 3.0f, 5.4f }, 0, 0 },          // rounds to 5
        { { 5.6f }, 0, 1 },                // rounds to 6
        { { 6.0f, 7.0f, 20.0f }, 1, 1 },   // later moves start nothing more
        { { 7.0f, 2.0f, 30.0f }, 1, 1 },
    };
    for (const auto& c : cases)
    {
        MidiLane lane;
        lane.setSize (346, 68);
        DragButton button ("DRAG MIDI");
        button.setSize (100, 26);
        EXPECT_EQ (dragsFrom (lane, c.distances), c.laneDrags);
        EXPECT_EQ (dragsFrom (button, c.distances), c.buttonDrags);
    }

    // A new press may start a new drag; an inactive lane never starts one.
    MidiLane lane;
    lane.setSize (346, 68);
    EXPECT_EQ (dragsFrom (lane, { 8.0f }), 1);
    EXPECT_EQ (dragsFrom (lane, { 8.0f }), 1);
    lane.active = false;
    EXPECT_EQ (dragsFrom (lane, { 8.0f, 30.0f }), 0);

    // Without an action a drag is still noted, so a later move does not retry.
    DragButton button ("DRAG MIDI");
    button.setSize (100, 26);
    const juce::Point<float> press { 10.0f, 10.0f };
    button.mouseDown (mouseEvent (button, press, press));
    button.mouseDrag (mouseEvent (button, press, press.translated (9.0f, 0.0f)));
    EXPECT_TRUE (button.dragStarted);
}

// A repaint of a strip (the playhead's, say) skips the notes outside it but
// must draw every note that reaches into it exactly as a full paint does.
TEST (NoteViews, APartialRepaintMatchesTheFullPaint)
{
    std::vector<Note> notes;
    for (int i = 0; i < 400; ++i)
        notes.push_back (noteAt (i * 150, i * 150 + 90 + (i % 7) * 400, 50 + (i * 5) % 24, 40 + i % 80));
    const auto bars = barsOf (16);

    MidiLane lane;
    lane.setSize (346, 68);
    lane.lengthTicks = 16 * bar44;
    lane.bars = &bars;
    lane.notes = notes;
    EnsembleOverview overview;
    overview.setSize (840, 88);
    overview.lengthTicks = 16 * bar44;
    overview.bars = &bars;
    overview.voiceCount = 1;
    overview.roleNotes[0] = notes;

    for (juce::Component* component : { static_cast<juce::Component*> (&lane), static_cast<juce::Component*> (&overview) })
    {
        const auto full = snapshot (*component);
        for (const int left : { 0, 37, 150, 201 })
        {
            const juce::Rectangle<int> strip (left, 0, 9, component->getHeight());
            const auto part = component->createComponentSnapshot (strip, true, 1.0f);
            // The strip's outer columns are left out: antialiasing at a clip edge differs slightly.
            for (int y = 0; y < strip.getHeight(); ++y)
                for (int x = 1; x < strip.getWidth() - 1; ++x)
                    ASSERT_TRUE (coloursNear (part.getPixelAt (x, y), full.getPixelAt (left + x, y), 3))
                        << left + x << ", " << y;
        }
    }
}

TEST (EnsembleOverview, LaterRolesPaintOverEarlierOnesAndOnlyRequestedRolesShow)
{
    EnsembleOverview overview;
    overview.setSize (840, 88);
    overview.lengthTicks = bar44;
    for (auto& notes : overview.roleNotes)
        notes = { noteAt (0, bar44, 60, 127) };
    overview.voiceCount = 3;
    EXPECT_TRUE (coloursNear (snapshot (overview).getPixelAt (400, 75), palette::roleV3, 6));
    overview.voiceCount = 2;
    EXPECT_TRUE (coloursNear (snapshot (overview).getPixelAt (400, 75), palette::roleV2, 6));
}

TEST (EnsembleOverview, WithoutNotesDrawsGridAndPhraseLines)
{
    const auto bars = barsOf (16);
    EnsembleOverview overview;
    overview.setSize (840, 88);
    overview.voiceCount = 2;
    overview.lengthTicks = 16 * bar44;
    overview.bars = &bars;
    overview.phraseStarts = { 0, 4 * bar44, 16 * bar44 };
    const auto image = snapshot (overview);
    const juce::Colour face { 0xff08090c };
    // The phrase at bar 5 lies over its bar line: x = 4.5 + 831 / 4 = 212.25.
    const auto barLine = face.overlaidWith (palette::outline.withAlpha (0.85f));
    EXPECT_TRUE (coloursNear (image.getPixelAt (212, 50), barLine.overlaidWith (palette::accent.withAlpha (0.22f))));
    // Bar 2's line carries no phrase line.
    EXPECT_TRUE (coloursNear (image.getPixelAt (56, 50), barLine));
    // The number of bar 5 stands above the area.
    bool numbered = false;
    for (int x = 215; x < 240; ++x)
        for (int y = 4; y < 17; ++y)
            numbered = numbered || image.getPixelAt (x, y).getRed() > 80;
    EXPECT_TRUE (numbered);
}

} // namespace
} // namespace quorelle::ui
