#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/Events.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quorelle::ui
{

// One role's notes over the bar grid, and the place to drag that role onto a
// host track. It shows what the editor puts into it and never reads the session.
class MidiLane : public juce::Component
{
public:
    ~MidiLane() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::vector<Note> notes;           // the role's notes, in note order
    std::int64_t lengthTicks = 0;      // 0 when the lane holds no role
    int roleIndex = 0;                 // 0, 1 or 2
    const std::vector<Bar>* bars = nullptr; // the shown analysis' bar grid, not owned
    std::int64_t gridTicks = 0;        // cell step; 0 draws no cells
    bool active = true;                // holds a role or lies within the requested outputs
    float playPosition = -1.0f;        // 0..1, negative for none
    std::function<void()> onDragStart; // the drag out to the host; run once per press
    bool dragStarted = false;

    // How far (in units) the mouse must move with the button down before a drag starts.
    static constexpr int dragThreshold = 7;
};

} // namespace quorelle::ui
