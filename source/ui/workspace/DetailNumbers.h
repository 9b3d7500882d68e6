#pragma once

// The number forms of the workspace's texts, written the same whatever the
// process's locale (a host may set one with a decimal comma).

#include <juce_core/juce_core.h>

namespace quorelle::ui
{

// x with exactly `decimals` decimals: fixedText (0.5, 2) is "0.50".
juce::String fixedText (double x, int decimals);
// x in the shortest general form of six significant digits: 44100 is "44100".
juce::String plainText (double x);
// x as a whole percentage, halves to even: 0.376 is "38".
juce::String percentText (double x);

} // namespace quorelle::ui
