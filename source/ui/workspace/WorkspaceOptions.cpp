// The OPTIONS tab's controls and the offset field. They write the processor's
// option settings straight away (one atomic store each); the next Generate
// reads them, and the preview levels act on the preview synthesiser at once.

#include "ui/workspace/Workspace.h"

#include "ui/theme/UiFont.h"

namespace quorelle::ui
{
namespace
{
// Channel 10 is left out of every role's channel list because it is reserved for drums.
constexpr int drumChannel = 10;
const char* const expressionTexts[] = { "CC1 - Modulation", "CC11 - Expression", "CC74 - Brightness" };
const char* const scaleTexts[] = { "Auto (Detected / Source)", "Major",      "Natural Minor", "Dorian",
                                   "Phrygian",                 "Harmonic Minor", "Mixolydian", "Lydian",
                                   "Pentatonic Minor",         "Open 5ths" };
} // namespace

void Workspace::buildOptionControls()
{
    auto& settings = processor.settings;

    // Accepts at most 12 characters of digits and points, so no sign can be typed; applyOffset
    // parses the text.
    offsetEditor.setInputRestrictions (12, "0123456789.");
    offsetEditor.setTitle ("Selected source start offset in beats");
    // The window's one typeface, the number centred on the line like the drawer's fields.
    offsetEditor.setFont (uiFont (13.0f, juce::Font::plain));
    offsetEditor.setJustification (juce::Justification::centredLeft);
    addAndMakeVisible (offsetEditor);

    offsetLabel.setText ("OFFSET IN BEATS", juce::dontSendNotification);
    channelsLabel.setText ("MIDI CHANNELS / V1 / V2 / V3", juce::dontSendNotification);
    scaleLabel.setText ("SCALE OVERRIDE", juce::dontSendNotification);
    expressionLabel.setText ("OPTIONAL PHRASE-SYNCED EXPRESSION CC - SYNTH SUPPORT VARIES", juce::dontSendNotification);
    balanceLabel.setText ("PREVIEW BALANCE / V1 / V2 / V3 (EXPORT UNAFFECTED)", juce::dontSendNotification);
    for (auto* label : { &offsetLabel, &channelsLabel, &scaleLabel, &expressionLabel, &balanceLabel })
        addAndMakeVisible (*label);

    // Each of the three roles gets a slider, a toggle and a channel box. The handlers capture r by
    // value and the control and settings by reference, so each writes only its own role's setting.
    for (std::size_t r = 0; r < 3; ++r)
    {
        const auto roleNumber = juce::String (static_cast<int> (r) + 1);

        auto& slider = levelSliders[r];
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
        // A continuous 0..1 range shown as a percent: 0.42 displays as "42 %", and typing 42 reads
        // back as 0.42.
        slider.setRange (0.0, 1.0, 0.0);
        slider.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value * 100.0)) + " %"; };
        slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue() / 100.0; };
        // Initial values come from settings without notification, so building the controls writes
        // nothing back.
        slider.setValue (settings.roleLevel[r].load(), juce::dontSendNotification);
        slider.onValueChange = [&settings, &slider, r]
        { settings.roleLevel[r].store (static_cast<float> (slider.getValue())); };
        slider.setTitle ("Role " + roleNumber + " preview level");
        addAndMakeVisible (slider);

        auto& toggle = expressionToggles[r];
        toggle.setButtonText (expressionTexts[r]);
        toggle.setToggleState (settings.expression[r].load(), juce::dontSendNotification);
        toggle.onClick = [&settings, &toggle, r] { settings.expression[r].store (toggle.getToggleState()); };
        addAndMakeVisible (toggle);

        auto& box = channelBoxes[r];
        // Item ids equal the channel numbers, so the stored channel and getSelectedId map one to
        // one.
        for (int channel = PluginSettings::minChannel; channel <= PluginSettings::maxChannel; ++channel)
            if (channel != drumChannel)
                box.addItem (juce::String (channel), channel);
        box.setSelectedId (settings.channel[r].load(), juce::dontSendNotification);
        box.setTitle ("Role " + roleNumber + " MIDI channel");
        box.onChange = [&settings, &box, r]
        {
            // Stores only when an item is selected; with nothing selected, getSelectedId would
            // give 0, which is not a channel.
            if (box.getNumItems() > 0 && box.getSelectedItemIndex() >= 0)
                settings.channel[r].store (box.getSelectedId());
        };
        addAndMakeVisible (box);
    }

    // Ids are the index plus one because ComboBox id 0 means nothing selected. Stored choice 0
    // (Auto) is id 1, and id 4 (Dorian) stores 3.
    for (int i = 0; i < static_cast<int> (std::size (scaleTexts)); ++i)
        scaleBox.addItem (scaleTexts[i], i + 1);
    scaleBox.setSelectedId (settings.scaleChoice.load() + 1, juce::dontSendNotification);
    scaleBox.setTitle ("Generation scale correction");
    scaleBox.onChange = [this, &settings]
    {
        if (scaleBox.getSelectedItemIndex() >= 0)
            settings.scaleChoice.store (scaleBox.getSelectedId() - 1);
    };
    addAndMakeVisible (scaleBox);
}

// Brings the controls in line with settings changed elsewhere (a host state
// restore, the editor's own scale box) without writing anything back.
void Workspace::syncOptionControls()
{
    const auto& settings = processor.settings;
    for (std::size_t r = 0; r < 3; ++r)
    {
        // All setters here pass dontSendNotification, so the change handlers do not fire and
        // nothing is stored back into settings.
        expressionToggles[r].setToggleState (settings.expression[r].load(), juce::dontSendNotification);
        channelBoxes[r].setSelectedId (settings.channel[r].load(), juce::dontSendNotification);
        levelSliders[r].setValue (settings.roleLevel[r].load(), juce::dontSendNotification);
    }
    // Uses the same index-plus-one mapping as buildOptionControls.
    scaleBox.setSelectedId (settings.scaleChoice.load() + 1, juce::dontSendNotification);
}

} // namespace quorelle::ui
