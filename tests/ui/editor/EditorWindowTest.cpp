/*
 * Drives a QuorelleEditor built by EditorFixture from a stored width and an optional advanced
 * flag. It checks that opening clamps the stored width without writing it back, and that the
 * constrainer enforces the limits and the canvas aspect. setUiScale must move between its three
 * sizes and store the new width. Only a dragged release that began on the corner resizer stores
 * the width. Every control must sit at its design bounds inside a content area that is scaled by
 * width / 1180.
 */
#include "EditorFixture.h"

#include "ui/editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// The origin is fixed at 0,0 so the result compares directly with size rectangles such as those
// from editorSizeForScale.
juce::Rectangle<int> sizeOf (const QuorelleEditor& editor)
{
    return { 0, 0, editor.getWidth(), editor.getHeight() };
}

TEST (EditorWindow, OpensAtTheStoredWidthHeldToItsLimits)
{
    struct Case
    {
        int stored, width, height;
    };
    for (const auto& c : { Case { 500, 960, 667 }, Case { 4000, 1770, 1230 }, Case { 1180, 1180, 820 } })
    {
        // The fixture argument is the stored editorUserWidth that the editor opens from.
        EditorFixture fixture (c.stored);
        EXPECT_EQ (sizeOf (*fixture.editor), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.stored;
        EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), c.stored) << "opening stores nothing";
    }
}

TEST (EditorWindow, IsResizableAtTheCanvasAspectWithinItsLimits)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    EXPECT_TRUE (editor.isResizable());
    auto* rules = editor.getConstrainer();
    ASSERT_NE (rules, nullptr);
    // These are the same limits that editorSizeForWidth clamps to. The ratio 1180/820, about
    // 1.439, ties the height to the width on every resize.
    EXPECT_EQ (rules->getMinimumWidth(), 960);
    EXPECT_EQ (rules->getMinimumHeight(), 667);
    EXPECT_EQ (rules->getMaximumWidth(), 1770);
    EXPECT_EQ (rules->getMaximumHeight(), 1230);
    EXPECT_DOUBLE_EQ (rules->getFixedAspectRatio(), 1180.0 / 820.0);
}

TEST (EditorWindow, UiScaleAcceptsOnlyItsThreeStepsAndStoresTheWidth)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    // After 110, which is not a step, the window is 1180 by 820 with 1180 stored, the same as the
    // 100 percent size.
    editor.setUiScale (110);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (0, 0, 1180, 820));
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1180);

    // 125 percent of 1180 by 820 is 1475 by 1025. Then 150 percent gives 1770 by 1230, the
    // maximum.
    editor.setUiScale (125);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (0, 0, 1475, 1025));
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1475);

    editor.setUiScale (150);
    EXPECT_EQ (sizeOf (editor), juce::Rectangle<int> (0, 0, 1770, 1230));
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1770);
}

// Builds a release event delivered to eventComponent, with pressedOn as the component the press
// started on and dragged as the mouse-was-dragged flag. Positions are zero, modifiers are empty
// and the click count is one.
juce::MouseEvent releaseOn (juce::Component& eventComponent, juce::Component& pressedOn, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &eventComponent, &pressedOn, now, {}, now, 1, dragged);
}

TEST (EditorWindow, RemembersOnlyAWidthDraggedWithTheCornerResizer)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    juce::ResizableCornerComponent* corner = nullptr;
    for (auto* child : editor.getChildren())
        if (auto* found = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = found;
    ASSERT_NE (corner, nullptr);

    // A plain setSize, as a host would send, must leave the stored width alone. 1300 by 903 keeps
    // the canvas aspect.
    editor.setSize (1300, 903); // the host's resize
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1180);

    editor.mouseUp (releaseOn (editor, *corner, false)); // a click on the corner, no drag
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1180);

    auto* generate = editor.findControl ("generateButton");
    ASSERT_NE (generate, nullptr);
    editor.mouseUp (releaseOn (editor, *generate, true)); // a drag that began elsewhere
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1180);

    // Only a dragged release whose press began on the corner stores the width, here the 1300 set
    // by the host resize above.
    editor.mouseUp (releaseOn (editor, *corner, true));
    EXPECT_EQ (fixture.processor.settings.editorUserWidth.load(), 1300);
}

TEST (EditorWindow, AStoredAdvancedOptionOpensTheDrawerWithAdvancedOn)
{
    for (const bool advanced : { false, true })
    {
        // The second fixture argument is the stored advanced option. The drawer is reached as the
        // parent of its doneButton.
        EditorFixture fixture (1180, advanced);
        auto* drawerChild = fixture.editor->findControl ("doneButton");
        ASSERT_NE (drawerChild, nullptr);
        ASSERT_NE (drawerChild->getParentComponent(), nullptr);
        EXPECT_EQ (drawerChild->getParentComponent()->isVisible(), advanced);
        auto* advancedButton = dynamic_cast<juce::Button*> (fixture.editor->findControl ("advancedButton"));
        ASSERT_NE (advancedButton, nullptr);
        EXPECT_EQ (advancedButton->getToggleState(), advanced);
    }
}

// Bounds from the layout table, written out again here so that a slip in
// either copy shows.
TEST (EditorWindow, PlacesEveryControlAtItsDesignBoundsTimesTheScale)
{
    struct Spot
    {
        const char* control;
        juce::Rectangle<int> bounds;
    };
    const Spot spots[] = {
        { "generateButton", { 888, 204, 272, 42 } },    { "cancelButton", { 1054, 209, 100, 32 } },
        { "logicPills[3]", { 736, 212, 136, 32 } },     { "voicePills[2]", { 360, 212, 42, 32 } },
        { "moodPills[4]", { 464, 265, 122, 28 } },      { "roleCards[2].dragButton", { 1020, 584, 128, 24 } },
        { "roleCards[1].lane", { 417, 480, 346, 68 } }, { "macroSliders[2]", { 132, 636, 98, 110 } },
        { "macroSliders[3]", { 904, 654, 240, 44 } },   { "dimensionToggles[3]", { 659, 474, 150, 26 } },
        { "drawerLabels[6]", { 164, 248, 460, 22 } },   { "statusLabel", { 20, 795, 860, 22 } },
    };
    for (const auto& spot : spots)
    {
        // Each sample entry is looked up by control name, so this check fails if a name is missing
        // as well as if its bounds differ.
        const auto slot = std::find_if (quorelle::ui::editorLayout().begin(), quorelle::ui::editorLayout().end(),
                                        [&spot] (const auto& s) { return s.control == spot.control; });
        ASSERT_NE (slot, quorelle::ui::editorLayout().end()) << spot.control;
        EXPECT_EQ (slot->bounds, spot.bounds) << spot.control;
    }

    for (const auto width : { 960, 1180, 1770 })
    {
        EditorFixture fixture (width, true);
        auto& editor = *fixture.editor;
        // At 960 the scale is about 0.8136, so a design x of 888 lands near 722.4 on screen. At
        // 1770 it is 1.5, giving 1332.
        const auto scale = static_cast<float> (width) / 1180.0f;
        for (const auto& slot : quorelle::ui::editorLayout())
        {
            auto* control = editor.findControl (slot.control);
            ASSERT_NE (control, nullptr) << slot.control;
            // Controls keep their design-unit bounds. The scaling is applied by a transform
            // between the control and the editor, which getLocalArea takes into account when
            // mapping into editor coordinates.
            EXPECT_EQ (control->getBounds(), slot.bounds) << slot.control << " in design units";
            const auto onScreen = editor.getLocalArea (control, control->getLocalBounds().toFloat());
            const auto expected = slot.bounds.toFloat() * scale;
            // A tolerance of 0.01 allows only for float rounding of the scaled rectangle.
            EXPECT_NEAR (onScreen.getX(), expected.getX(), 0.01f) << slot.control << " at " << width;
            EXPECT_NEAR (onScreen.getY(), expected.getY(), 0.01f) << slot.control << " at " << width;
            EXPECT_NEAR (onScreen.getWidth(), expected.getWidth(), 0.01f) << slot.control << " at " << width;
            EXPECT_NEAR (onScreen.getHeight(), expected.getHeight(), 0.01f) << slot.control << " at " << width;
        }
        // The drawer and the content area stay at the 1180 by 820 design canvas at every width, so
        // only the transform changes with the window size.
        auto* drawer = editor.findControl ("doneButton")->getParentComponent();
        EXPECT_EQ (drawer->getBounds(), juce::Rectangle<int> (0, 0, 1180, 820));
        EXPECT_EQ (editor.getContent().getBounds(), juce::Rectangle<int> (0, 0, 1180, 820));
    }
}

} // namespace
} // namespace quorelle::test
