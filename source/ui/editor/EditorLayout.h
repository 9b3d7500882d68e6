#pragma once

// Where every control of the editor window sits. The window is drawn on a fixed
// canvas of 1180 x 820 design units and scaled uniformly to its width, so the
// table below holds design units only and the same layout serves every size.

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace quorelle::ui
{

inline constexpr int designWidth = 1180;
inline constexpr int designHeight = 820;
inline constexpr int minEditorWidth = 960;
inline constexpr int minEditorHeight = 667;
inline constexpr int maxEditorWidth = 1770;
inline constexpr int maxEditorHeight = 1230;
inline constexpr double editorAspectRatio = 1180.0 / 820.0;

// One control's place on the canvas. The name is the editor member that holds
// the control, with an index for the rows of pills, the macro sliders, the
// drawer's labels and toggles, and the card for the members of a role card:
// "modePills[2]", "roleCards[1].lane".
struct LayoutSlot
{
    juce::String control;
    juce::Rectangle<int> bounds;
};

// "modePills[2]": the name of one control of a row.
juce::String indexedControlName (const char* member, int index);
// "roleCards[1].lane": the name of a member of a role card.
juce::String cardControlName (int card, const char* member);

// Every control except the drawer itself (which takes the whole canvas), in the
// order the layout sets them.
const std::vector<LayoutSlot>& editorLayout();

// The window size for a stored width: the width held to 960..1770, the height
// at the canvas' aspect ratio.
juce::Rectangle<int> editorSizeForWidth (int storedWidth);

// The size of a "UI size" step (100, 125 or 150 percent of the canvas); nothing
// for any other percentage.
std::optional<juce::Rectangle<int>> editorSizeForScale (int percent);

} // namespace quorelle::ui
