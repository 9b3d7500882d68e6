#pragma once

// Finding a child control the way a user sees it: by its text.

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace quorelle::test
{

// The direct child text button of `parent` that shows `text`; throws when
// there is none.
inline juce::TextButton& buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return *button;
    throw std::runtime_error ("no button " + text.toStdString());
}

} // namespace quorelle::test
