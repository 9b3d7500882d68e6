#pragma once

#include <juce_core/juce_core.h>

namespace quorelle::test
{
// The tests/ folder of the checkout, for committed fixtures and helper scripts.
// Not derived from __FILE__: ccache hands the compiler paths relative to the
// checkout, so __FILE__ would depend on the folder a test runs in.
juce::File testsFolder();
} // namespace quorelle::test
