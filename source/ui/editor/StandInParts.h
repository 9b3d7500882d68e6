/*
 * Minimal theme, palette and panel types. Every panel derives from Box, whose paint draws only a
 * one-pixel outline and reads none of the public fields, so the values the editor writes change
 * nothing on screen. Nothing here checks those fields either.
 */
#pragma once

// Plain placeholders for the theme and the panels while they are not in the
// tree yet: the same fields the editor fills, drawn as flat boxes.

#include "engine/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace quorelle::ui::standin
{

namespace palette
{
// Each value is a 32-bit ARGB word in the form juce::Colour takes it; every one has a full alpha
// byte, so all of them draw opaque.
inline const juce::uint32 background = 0xff050507, panel = 0xff0c0d10, surface = 0xff15171c, outline = 0xff262932,
                          text = 0xfff4f5f6, textDim = 0xff9a9da8, accent = 0xfff8701c, accentHover = 0xffff8a3d,
                          roleV2 = 0xff38a3ff, roleV3 = 0xffb16cff, error = 0xffff6b6b;
}

inline juce::Font uiFont (float height, int style)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, style);
}

inline void setIcon (juce::Button& button, int icon, const juce::String& title)
{
    // The icon number is stored in the button's property set under "icon"; this Theme adds no
    // drawing that reads it, so buttons show only their text.
    button.getProperties().set ("icon", icon);
    button.setTitle (title);
}

struct Theme : juce::LookAndFeel_V4
{
    // Takes an area and an opacity and draws nothing, so any logo drawn through this Theme is
    // blank.
    void drawLogo (juce::Graphics&, juce::Rectangle<float>, float) const {}
};

struct Box : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (palette::outline));
        g.drawRect (getLocalBounds());
    }
};

struct SourcePanel : Box
{
    std::function<void()> onClick;
    juce::String headline, infoLine, keyText, bpmText, lengthText, moodText;
    std::array<float, 256> waveform {};
    bool hasSource = false, hasAudio = false, busy = false, dragHover = false;
    float playPosition = -1.0f;
};

struct MidiLane : Box
{
    std::vector<Note> notes;
    std::int64_t lengthTicks = 0;
    int roleIndex = 0;
    // Non-owning; null until set, and the vector it points at must outlive the lane.
    const std::vector<Bar>* bars = nullptr;
    std::int64_t gridTicks = 0;
    bool active = true;
    float playPosition = -1.0f;
    std::function<void()> onDragStart;
};

struct EnsembleOverview : Box
{
    std::array<std::vector<Note>, 3> roleNotes;
    int voiceCount = 0;
    const std::vector<Bar>* bars = nullptr;
    std::int64_t gridTicks = 0, lengthTicks = 0;
    std::vector<std::int64_t> phraseStarts;
    float playPosition = -1.0f;
};

struct AdvancedDrawer : juce::Component
{
    // Fills its bounds with black at 80% opacity over whatever lies behind it, and draws no
    // outline.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.8f)); }
};

struct DragButton : juce::TextButton
{
    using juce::TextButton::TextButton;
    std::function<void()> onDragStart;
};

// A plain struct, not a Component: its members appear only once some parent Component adds them.
struct RoleCard
{
    juce::Label nameLabel, badgeLabel, descriptionLabel;
    MidiLane lane;
    juce::TextButton muteButton { "M" }, soloButton { "S" }, playButton, lockButton, varyButton, exportRoleButton;
    DragButton dragButton { "DRAG MIDI" };
};

} // namespace quorelle::ui::standin
