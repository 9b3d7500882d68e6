// The window tests run under an X display (xvfb-run); without one they fail at
// once instead of hanging on a window that never appears.

#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    if (std::getenv ("DISPLAY") == nullptr || ! quorelle::test::createWindowManagerAtoms())
    {
        std::cerr << "The window tests need an X display: run them with xvfb-run -a.\n";
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
