#pragma once

// The component id, accessibility title and tooltip of every control of the
// editor window. The tooltip doubles as the text of the control-info box, and
// the id names the control for help and tests. A control without an id keeps an
// empty one; an empty title means the control's own button text serves.

#include <juce_core/juce_core.h>

#include <vector>

namespace quorelle::ui
{

struct ControlText
{
    juce::String control; // the editor member, named as in the layout table
    juce::String id;
    juce::String title;
    juce::String tooltip;
};

const std::vector<ControlText>& controlTexts();

// The entry of one control; a name not in the table is a programming error and
// throws std::logic_error.
const ControlText& controlText (const juce::String& control);

juce::String logicPillTooltip (int pill);

} // namespace quorelle::ui
