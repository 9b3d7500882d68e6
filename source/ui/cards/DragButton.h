#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorelle::ui
{

// A text button that starts a drag out to the host instead of clicking. The
// drag itself is the editor's business: it sits behind onDragStart, which also
// lets tests see when a drag would start without a real mouse.
class DragButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    ~DragButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    std::function<void()> onDragStart; // run once per press
    bool dragStarted = false;

    static constexpr int dragThreshold = 6;
};

} // namespace quorelle::ui
