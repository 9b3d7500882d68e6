#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours. Every component of the editor paints with these, so the
// window reads as one surface: dark tones for faces, one orange accent for focus,
// values and the call to action, and one colour per composed role.
namespace quorelle::ui::palette
{

inline const juce::Colour background { 0xff050507 };
inline const juce::Colour panel { 0xff0c0d10 };
inline const juce::Colour surface { 0xff15171c };
inline const juce::Colour outline { 0xff262932 };
inline const juce::Colour text { 0xfff4f5f6 };
inline const juce::Colour textDim { 0xff9a9da8 };
inline const juce::Colour accent { 0xfff8701c };
inline const juce::Colour accentHover { 0xffff8a3d };
inline const juce::Colour roleV2 { 0xff38a3ff };
inline const juce::Colour roleV3 { 0xffb16cff };
inline const juce::Colour error { 0xffff6b6b };

} // namespace quorelle::ui::palette

namespace quorelle::ui
{

// V1 is the accent, V2 blue, V3 purple. Values outside 0..2 fold onto the
// nearest role, so a stray component property still draws in a role colour.
inline juce::Colour roleColour (int roleIndex)
{
    if (roleIndex == 1)
        return palette::roleV2;
    return roleIndex > 1 ? palette::roleV3 : palette::accent;
}

} // namespace quorelle::ui
