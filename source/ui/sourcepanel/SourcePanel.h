#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quorelle::ui
{

// The strip at the top of the editor: where sources are dropped or chosen, what
// was loaded (headline, info line, key, tempo, length, mood) and the level
// overview with the source-audio playhead.
class SourcePanel : public juce::Component
{
public:
    ~SourcePanel() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick; // opens the file chooser
    juce::String headline, infoLine, keyText, bpmText, lengthText, moodText;
    std::array<float, 256> waveform {}; // level overview, 0..1 per cell
    bool hasSource = false;
    bool hasAudio = false;     // an audio source with preview samples is loaded
    bool busy = false;         // a command or a capture runs: clicks are ignored
    bool dragHover = false;    // files are being dragged over the editor
    float playPosition = -1.0f; // 0..1, negative for none

    // Clicks below this row land on the stat boxes, which open nothing.
    static constexpr float clickAreaBottom = 105.0f;
};

} // namespace quorelle::ui
