#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quorelle::ui
{

// Collects one role's note blocks and fills them together, one path per alpha
// level. Filling a path costs mostly per call, so a lane of thousands of notes
// paints in a few fills instead of thousands. For one colour the order of the
// fills does not change the result; blocks of one alpha that overlap are filled
// once, as one shape.
class NoteBlocks
{
public:
    void add (juce::Rectangle<float> block, float cornerRadius, float alpha);
    void fill (juce::Graphics& g, juce::Colour colour);

private:
    std::array<juce::Path, 256> byAlpha;
};

} // namespace quorelle::ui
