#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's eleven palette colours, for pictures taken before the editor's
// own theme is in this build.
namespace miravolteks::release::snapshots::palette
{
const juce::Colour background { 0xff050507 };
const juce::Colour panel { 0xff0c0d10 };
const juce::Colour surface { 0xff15171c };
const juce::Colour outline { 0xff262932 };
const juce::Colour text { 0xfff4f5f6 };
const juce::Colour textDim { 0xff9a9da8 };
const juce::Colour accent { 0xfff8701c };
const juce::Colour accentHover { 0xffff8a3d };
const juce::Colour roleV2 { 0xff38a3ff };
const juce::Colour roleV3 { 0xffb16cff };
const juce::Colour error { 0xffff6b6b };
} // namespace miravolteks::release::snapshots::palette
