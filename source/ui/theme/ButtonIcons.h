#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorelle::ui
{

// The glyphs an icon button can carry, stored as its "icon" property.
namespace icon
{
inline constexpr int none = 0;
inline constexpr int playStop = 1;
inline constexpr int vary = 2;
inline constexpr int lock = 3;
inline constexpr int exportMidi = 4;
} // namespace icon

// Gives a button its glyph and the accessibility title that says what it does.
void setIcon (juce::Button& button, int iconId, const juce::String& title);

// Draws glyph iconId in the current colour inside the 14 x 14 box whose top-left
// corner is origin. `on` is the button's toggle state: play shows stop, and the
// lock closes. Unknown ids draw nothing.
void drawButtonGlyph (juce::Graphics& g, int iconId, juce::Point<float> origin, bool on);

} // namespace quorelle::ui
