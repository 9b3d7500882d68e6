#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorelle::ui
{

// The advanced settings sheet: a veil over the whole editor, so nothing below
// takes clicks, and the framed sheet its controls sit on.
class AdvancedDrawer : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};

} // namespace quorelle::ui
