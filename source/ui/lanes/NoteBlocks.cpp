/*
 * Collects blocks into 256 paths keyed by their alpha byte; fill paints each non-empty path once
 * and then empties it.
 */
#include "ui/lanes/NoteBlocks.h"

namespace quorelle::ui
{

void NoteBlocks::add (juce::Rectangle<float> block, float cornerRadius, float alpha)
{
    // The alpha a fill ends up with is one byte anyway.
    const auto level = static_cast<std::size_t> (juce::roundToInt (juce::jlimit (0.0f, 1.0f, alpha) * 255.0f));
    // Alpha 0.75 lands in path 191 (0.75 * 255 = 191.25); values outside 0..1 clamp to path 0 or
    // 255.
    byAlpha[level].addRoundedRectangle (block, cornerRadius);
}

void NoteBlocks::fill (juce::Graphics& g, juce::Colour colour)
{
    for (std::size_t level = 0; level < byAlpha.size(); ++level)
    {
        if (byAlpha[level].isEmpty())
            continue;
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (level)));
        g.fillPath (byAlpha[level]);
        // Emptying the path lets the same object collect the next role's blocks.
        byAlpha[level].clear();
    }
}

} // namespace quorelle::ui
