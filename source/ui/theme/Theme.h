#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorelle::ui
{

// The editor's look: dark faces, hairline outlines and the orange accent, with
// the knob and fader drawn from filmstrips. Components pick a drawing variant
// through their properties: "primary", "pill", "accentOutline", "roleColour",
// "icon" (buttons) and "useFilmstrip" (linear sliders).
class Theme : public juce::LookAndFeel_V4
{
public:
    Theme();
    ~Theme() override;

    // Draws the logotype fitted into area, left-aligned and centred vertically;
    // nothing when it did not load.
    void drawLogo (juce::Graphics& g, juce::Rectangle<float> area, float opacity) const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Handles onto the process-wide decoded artwork; a null image makes its
    // control fall back to plain vector drawing.
    juce::Image knobFilmstrip;
    juce::Image faderFilmstrip;
    juce::Image knobScale;
    std::unique_ptr<juce::Drawable> logo;

    static constexpr int knobFrames = 128;
    static constexpr int knobFrameSize = 250;
    static constexpr int faderFrames = 150;

private:
    void drawPlainFader (juce::Graphics&, int x, int y, int width, int height, float proportion) const;
};

} // namespace quorelle::ui
