#pragma once

#include "ui/cards/DragButton.h"
#include "ui/lanes/MidiLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorelle::ui
{

// The controls of one role's card. The editor wires and places them and paints
// the card's frame; the icon buttons get their glyphs from the editor.
struct RoleCard
{
    ~RoleCard()
    {
        // The drag action may reach into the editor: drop it before anything goes.
        dragButton.onDragStart = nullptr;
    }

    juce::Label nameLabel;
    juce::Label badgeLabel;
    juce::Label descriptionLabel;
    MidiLane lane;
    juce::TextButton muteButton { "M" };
    juce::TextButton soloButton { "S" };
    juce::TextButton playButton;
    juce::TextButton lockButton;
    juce::TextButton varyButton;
    juce::TextButton exportRoleButton;
    DragButton dragButton { "DRAG MIDI" };
};

} // namespace quorelle::ui
