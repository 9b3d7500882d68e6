#include "ui/editor/QuorelleEditor.h"

#include "ui/theme/ButtonIcons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include "ui/editor/ControlTexts.h"
#include "ui/editor/EditorLayout.h"

#include "engine/Engine.h"

namespace
{

constexpr int refreshRateHz = 24;

} // namespace

QuorelleEditor::QuorelleEditor (QuorelleProcessor& owner) : juce::AudioProcessorEditor (owner), processor (owner)
{
    shown.status = quorelle::initialStatusText;

    setLookAndFeel (&theme);
    addAndMakeVisible (content);
    content.setInterceptsMouseClicks (false, true);

    const auto size = quorelle::ui::editorSizeForWidth (processor.settings.editorUserWidth.load());
    setSize (size.getWidth(), size.getHeight());
    setResizable (true, true);
    setResizeLimits (quorelle::ui::minEditorWidth, quorelle::ui::minEditorHeight, quorelle::ui::maxEditorWidth,
                     quorelle::ui::maxEditorHeight);
    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (quorelle::ui::editorAspectRatio);

    // Every mouse-up, the corner resizer's included, comes here too: that is
    // how a width the user dragged to is remembered.
    addMouseListener (this, true);

    content.addAndMakeVisible (sourcePanel);
    rememberAs (sourcePanel, "sourcePanel");
    sourcePanel.onClick = [this] { chooseFiles(); };
    acceptedPatterns.addTokens (quorelle::sourceFilePatterns(), ";", "");
    sourcePanel.setTitle ("Import source audio or MIDI");
    sourcePanel.setDescription ("Drop WAV, AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, MP4 or MIDI files.");

    buildHeaderAndSourceRow();
    buildPills();
    buildMoodAndPreviewRows();
    for (int role = 0; role < 3; ++role)
        buildRoleCard (role);
    buildMacrosAndFooter();

    statusLabel.setFont (quorelle::ui::uiFont (11.5f, juce::Font::plain));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (quorelle::ui::palette::textDim));
    statusLabel.setInterceptsMouseClicks (false, false);
    content.addAndMakeVisible (statusLabel);
    rememberAs (statusLabel, "statusLabel");

    content.addChildComponent (drawer);
    buildDrawer();

    infoLabel.setFont (quorelle::ui::uiFont (11.5f, juce::Font::plain));
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (quorelle::ui::palette::text));
    infoLabel.setColour (juce::Label::backgroundColourId, juce::Colour (quorelle::ui::palette::surface));
    infoLabel.setColour (juce::Label::outlineColourId, juce::Colour (quorelle::ui::palette::accent).withAlpha (0.8f));
    infoLabel.setBorderSize ({ 8, 8, 8, 8 });
    infoLabel.setInterceptsMouseClicks (false, false);
    content.addChildComponent (infoLabel);

    // The note views hold thousands of notes but change only when a snapshot or
    // a playhead changes them: other repaints of the window (the info box, a
    // hover nearby, the host exposing the window) reuse their last picture.
    overview.setBufferedToImage (true);
    for (auto& card : roleCards)
        card.lane.setBufferedToImage (true);

    // Controls styled before they joined the window (a slider's text box is made
    // when its style is set) pick up the theme's colours now.
    sendLookAndFeelChange();

    advancedOpen = processor.settings.advanced.load();
    drawer.setVisible (advancedOpen);
    advancedButton.setToggleState (advancedOpen, juce::dontSendNotification);

    syncPills();
    startTimerHz (refreshRateHz);
    refresh();
    resized();
    reminder.attach (*this);
}

QuorelleEditor::~QuorelleEditor()
{
    removeMouseListener (this);
    stopTimer();
    setLookAndFeel (nullptr);
}

void QuorelleEditor::rememberAs (juce::Component& control, const juce::String& layoutName)
{
    controlsByName.emplace_back (layoutName, &control);
}

void QuorelleEditor::addControl (juce::Component& control, const juce::String& id, const juce::String& tooltip)
{
    content.addAndMakeVisible (control);
    control.setComponentID (id);
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        control.setTitle (button->getButtonText());
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control))
        client->setTooltip (tooltip);
}

// A control of the texts table: its id, then its own title where the table
// gives one (icon buttons and the macro sliders), and its tooltip.
void QuorelleEditor::addControl (juce::Component& control, const juce::String& layoutName)
{
    const auto& text = quorelle::ui::controlText (layoutName);
    if (text.id.isEmpty())
    {
        content.addAndMakeVisible (control);
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control))
            client->setTooltip (text.tooltip);
    }
    else
    {
        addControl (control, text.id, text.tooltip);
        if (text.title.isNotEmpty())
            control.setTitle (text.title);
    }
    rememberAs (control, layoutName);
}

juce::Component* QuorelleEditor::findControl (const juce::String& layoutName) const
{
    for (const auto& [controlName, control] : controlsByName)
        if (controlName == layoutName)
            return control;
    return nullptr;
}

void QuorelleEditor::setUiScale (int percent)
{
    const auto size = quorelle::ui::editorSizeForScale (percent);
    if (! size)
        return;
    processor.settings.editorUserWidth.store (size->getWidth());
    setSize (size->getWidth(), size->getHeight());
}

// Only a width the user chose with the corner resizer is remembered; sizes the
// host sets are not.
void QuorelleEditor::mouseUp (const juce::MouseEvent& event)
{
    if (event.mouseWasDraggedSinceMouseDown() &&
        dynamic_cast<juce::ResizableCornerComponent*> (event.originalComponent) != nullptr)
        processor.settings.editorUserWidth.store (getWidth());
}
