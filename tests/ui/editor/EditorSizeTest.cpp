/*
 * Tests the pure sizing helpers and the layout table. editorSizeForWidth holds a stored width to
 * 960..1770 and derives the height from the 1180 by 820 canvas. editorSizeForScale answers only
 * for the 100, 125 and 150 percent steps. editorLayout must list uniquely named, non-empty slots
 * that all lie on the design canvas.
 */
#include "ui/editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace quorelle::ui
{
namespace
{

TEST (EditorSize, StoredWidthIsHeldToTheLimitsAndTheHeightFollowsTheCanvas)
{
    struct Case
    {
        int stored, width, height;
    };
    // Widths under 960, negatives included, rise to 960, and widths over 1770 fall to it. The
    // height is width * 820 / 1180, rounded down as the cases show: 960 gives 667.1, so 667.
    const Case cases[] = {
        { 500, 960, 667 }, { 4000, 1770, 1230 }, { 1180, 1180, 820 },
        { 959, 960, 667 }, { 1771, 1770, 1230 }, { 1300, 1300, 903 }, // 903.39
        { -5, 960, 667 },
    };
    for (const auto& c : cases)
    {
        const auto size = editorSizeForWidth (c.stored);
        EXPECT_EQ (size.getWidth(), c.width) << c.stored;
        EXPECT_EQ (size.getHeight(), c.height) << c.stored;
    }
}

TEST (EditorSize, OnlyTheThreeUiScaleStepsGiveASize)
{
    EXPECT_EQ (editorSizeForScale (100), juce::Rectangle<int> (0, 0, 1180, 820));
    EXPECT_EQ (editorSizeForScale (125), juce::Rectangle<int> (0, 0, 1475, 1025));
    EXPECT_EQ (editorSizeForScale (150), juce::Rectangle<int> (0, 0, 1770, 1230));
    // Values just either side of each step, plus zero and a negative, must give an empty optional
    // rather than the nearest size.
    for (const auto percent : { 0, 99, 110, 124, 126, 149, 151, 200, -100 })
        EXPECT_FALSE (editorSizeForScale (percent).has_value()) << percent;
}

TEST (EditorLayout, NamesEveryControlOnceAndKeepsItOnTheCanvas)
{
    const juce::Rectangle<int> canvas (0, 0, designWidth, designHeight);
    juce::StringArray seen;
    for (const auto& slot : editorLayout())
    {
        // Checking before adding catches a name repeated anywhere later in the table.
        EXPECT_FALSE (seen.contains (slot.control)) << slot.control;
        seen.add (slot.control);
        EXPECT_TRUE (canvas.contains (slot.bounds)) << slot.control;
        EXPECT_FALSE (slot.bounds.isEmpty()) << slot.control;
    }
    // 9 header and source controls, 16 pills, generate and cancel, 3 mood-row
    // controls, 3 preview-row controls and the overview, 3 cards of 11, 15
    // macro and footer controls, 14 drawer fields and labels and 4 toggles.
    EXPECT_EQ (seen.size(), 9 + 16 + 2 + 3 + 4 + 33 + 14 + 14 + 4);
}

} // namespace
} // namespace quorelle::ui
