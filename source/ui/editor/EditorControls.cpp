// The editor's controls: each is built with its text, id, title, tooltip and
// look, and wired to its action.

#include "ui/editor/QuorelleEditor.h"

#include "ui/theme/ButtonIcons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include "ui/editor/ControlTexts.h"
#include "ui/editor/EditorLayout.h"

#include "engine/Engine.h"

namespace
{

// Size of the text box below each rotary slider (the first three macros and tension) and below the
// wide fourth macro. The height is also used for the motion slider's box.
constexpr int sliderTextBoxWidth = 64;
constexpr int sliderTextBoxHeight = 18;
// The motion slider's text box sits to its right, so it is narrower than the boxes below the other
// sliders.
constexpr int motionTextBoxWidth = 44;

// Tension and Motion read as whole percentages ("45 %"); typed text is read
// back from its leading number, so "70" and "70 %" both mean 0.7.
juce::String percentText (double value)
{
    // Rounds to the nearest whole percent before adding the sign, so 0.456 becomes roundToInt
    // (45.6) = 46 and shows as "46 %".
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

double percentValue (const juce::String& text)
{
    // The reading is not limited here, so "150" gives 1.5. Text that starts with no number reads
    // as 0.0.
    return text.getDoubleValue() / 100.0;
}

} // namespace

// Each name given to addControl is the same string the layout table uses for that control's slot.
// Renaming one without the other leaves the control unplaced.
void QuorelleEditor::buildHeaderAndSourceRow()
{
    addControl (chooseButton, "chooseButton");
    chooseButton.onClick = [this] { chooseFiles(); };

    addControl (captureButton, "captureButton");
    captureButton.onClick = [this] { toggleCapture(); };

    // Icon 1 is used by every play control: this one, the ensemble button and each card's play
    // button. The toggle state set by clicking is overwritten on every refresh from the
    // processor's sourcePlaying flag.
    quorelle::ui::setIcon (sourcePlayButton, 1, "Audition source audio");
    sourcePlayButton.setClickingTogglesState (true);
    addControl (sourcePlayButton, "sourcePlayButton");
    sourcePlayButton.onClick = [this] { toggleSourceAudition(); };

    addControl (helpButton, "helpButton");
    helpButton.onClick = [this] { showHelp(); };
    addControl (settingsButton, "settingsButton");
    settingsButton.onClick = [this] { settings(); };
    addControl (undoButton, "undoButton");
    // Undo and redo share one method. The redo button passes true and the undo button passes
    // false.
    undoButton.onClick = [this] { undo (false); };
    addControl (redoButton, "redoButton");
    redoButton.onClick = [this] { undo (true); };
    addControl (workspaceButton, "workspaceButton");
    // Opens the workspace with argument 0. The details button in the footer opens it with 3.
    workspaceButton.onClick = [this] { showWorkspace (0); };

    // Flagged "primary", as the drawer's apply button is.
    generateButton.getProperties().set ("primary", true);
    addControl (generateButton, "generateButton");
    // Passes -1 where a card's vary button passes its role index.
    generateButton.onClick = [this] { generate (quorelle::Operation::Generate, -1); };
    addControl (cancelButton, "cancelButton");
    cancelButton.onClick = [this] { cancelCommand(); };
}

void QuorelleEditor::buildPills()
{
    // Works for any array of pills. Pill i gets texts[i] and the name member[i], and a click calls
    // the given member function with i. A row's text list must therefore have one entry per pill,
    // in the order of the choice indexes.
    const auto buildRow = [this] (auto& pills, const char* member, const juce::StringArray& texts, auto choose)
    {
        for (int i = 0; i < static_cast<int> (pills.size()); ++i)
        {
            auto& pill = pills[static_cast<std::size_t> (i)];
            pill.setButtonText (texts[i]);
            pill.getProperties().set ("pill", true);
            addControl (pill, quorelle::ui::indexedControlName (member, i));
            // i is captured by value, so each pill reports its own index. The handler is called
            // through the member pointer on this editor.
            pill.onClick = [this, choose, i] { (this->*choose) (i); };
        }
    };
    // syncPills lights the pill whose position equals the current choice index. The order of these
    // texts must match the choice order of "generate.mode", "generate.voice_count" and
    // "mood.profile", and of settings.ensembleLogic for the logic row.
    buildRow (modePills, "modePills", { "Auto", "Arp", "Pad", "Line" }, &QuorelleEditor::chooseMode);
    buildRow (voicePills, "voicePills", { "1", "2", "3" }, &QuorelleEditor::chooseVoices);
    buildRow (logicPills, "logicPills", { "Layer", "Interlock", "Counterpoint", "Call & Response" },
              &QuorelleEditor::chooseLogic);
    buildRow (moodPills, "moodPills", { "Follow Source", "Deep", "Hypnotic", "Mystic", "Transcendent" },
              &QuorelleEditor::chooseMood);
}

// The sliders and boxes start from the processor's stored settings. The change handlers are
// attached only after that first value is set.
void QuorelleEditor::buildMoodAndPreviewRows()
{
    auto& settingsNow = processor.settings;

    moodBlendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    moodBlendSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    moodBlendSlider.setRange (0.0, 1.0);
    moodBlendSlider.setValue (settingsNow.moodBlend.load(), juce::dontSendNotification);
    addControl (moodBlendSlider, "moodBlendSlider");
    moodBlendSlider.onValueChange = [this] { moodBlendChanged(); };

    // Combo box item ids start at 1, so a setting's index is its id minus one. A rhythmFeel of 2,
    // for example, selects id 3, "Polyrhythm 3:4". refresh uses the same +1 when it follows the
    // setting.
    feelBox.addItemList ({ "Follow Source", "Euclidean", "Polyrhythm 3:4", "Syncopated 16th", "Triplet / Half" }, 1);
    feelBox.setSelectedId (settingsNow.rhythmFeel.load() + 1, juce::dontSendNotification);
    addControl (feelBox, "feelBox");
    feelBox.onChange = [this] { feelChanged(); };

    scaleBox.addItemList ({ "Auto Scale", "Major", "Minor", "Dorian", "Phrygian", "Harm. Minor", "Mixolydian", "Lydian",
                            "Pentatonic", "Open 5ths" },
                          1);
    scaleBox.setSelectedId (settingsNow.scaleChoice.load() + 1, juce::dontSendNotification);
    addControl (scaleBox, "scaleBox");
    scaleBox.onChange = [this] { scaleChanged(); };

    // The overview is placed by the layout under "overview" through rememberAs, not through
    // addControl as the buttons are.
    content.addAndMakeVisible (overview);
    rememberAs (overview, "overview");

    quorelle::ui::setIcon (ensembleButton, 1, "Play or stop ensemble");
    addControl (ensembleButton, "ensembleButton");
    // -1 plays the whole ensemble. Each card's play button passes its own role.
    ensembleButton.onClick = [this] { togglePreview (-1); };
    addControl (variateButton, "variateButton");
    variateButton.onClick = [this] { generate (quorelle::Operation::Variate, -1); };
    addControl (newIdeaButton, "newIdeaButton");
    newIdeaButton.onClick = [this] { generate (quorelle::Operation::NewIdea, -1); };
}

// role indexes roleCards and is also used as the colour and number of the card. The layout and
// refresh handle cards 0 to 2.
void QuorelleEditor::buildRoleCard (int role)
{
    auto& card = roleCards[static_cast<std::size_t> (role)];
    const auto colour = quorelle::ui::roleColour (role);
    const auto n = juce::String (role + 1);
    const auto vn = "V" + n;

    card.nameLabel.setFont (quorelle::ui::uiFont (13.0f, juce::Font::bold));
    card.nameLabel.setColour (juce::Label::textColourId, colour);
    // Role 0 reads "V1  Part 1" here. showComposition replaces this text with the part's name, or
    // a "Complementary Part" placeholder, on each new snapshot.
    card.nameLabel.setText (vn + "  Part " + n, juce::dontSendNotification);
    card.badgeLabel.setFont (quorelle::ui::uiFont (10.0f, juce::Font::bold));
    card.badgeLabel.setColour (juce::Label::textColourId, colour);
    card.badgeLabel.setJustificationType (juce::Justification::centred);
    card.descriptionLabel.setFont (quorelle::ui::uiFont (10.8f, juce::Font::plain));
    card.descriptionLabel.setColour (juce::Label::textColourId, juce::Colour (quorelle::ui::palette::textDim));
    card.descriptionLabel.setJustificationType (juce::Justification::topLeft);
    card.lane.roleIndex = role;
    card.lane.setTitle ("MIDI role " + n + "; drag to DAW");
    // Dragging from the lane and from the drag button both call exportFile with true. The export
    // button passes false for the same role.
    card.lane.onDragStart = [this, role] { exportFile (role, true); };

    // The four display parts are added straight to content and named with rememberAs. The card's
    // buttons go through addControl below.
    for (auto* part :
         { static_cast<juce::Component*> (&card.nameLabel), static_cast<juce::Component*> (&card.badgeLabel),
           static_cast<juce::Component*> (&card.descriptionLabel), static_cast<juce::Component*> (&card.lane) })
        content.addAndMakeVisible (*part);
    rememberAs (card.nameLabel, quorelle::ui::cardControlName (role, "nameLabel"));
    rememberAs (card.badgeLabel, quorelle::ui::cardControlName (role, "badgeLabel"));
    rememberAs (card.descriptionLabel, quorelle::ui::cardControlName (role, "descriptionLabel"));
    rememberAs (card.lane, quorelle::ui::cardControlName (role, "lane"));

    // Mute and solo share toggleMute: false for mute, true for solo.
    addControl (card.muteButton, quorelle::ui::cardControlName (role, "muteButton"));
    card.muteButton.onClick = [this, role] { toggleMute (role, false); };
    addControl (card.soloButton, quorelle::ui::cardControlName (role, "soloButton"));
    card.soloButton.onClick = [this, role] { toggleMute (role, true); };

    quorelle::ui::setIcon (card.lockButton, 3, "Lock " + vn);
    addControl (card.lockButton, quorelle::ui::cardControlName (role, "lockButton"));
    card.lockButton.onClick = [this, role] { toggleLock (role); };
    quorelle::ui::setIcon (card.varyButton, 2, "Create a variation of " + vn);
    addControl (card.varyButton, quorelle::ui::cardControlName (role, "varyButton"));
    card.varyButton.onClick = [this, role] { generate (quorelle::Operation::Variate, role); };
    quorelle::ui::setIcon (card.playButton, 1, "Play or stop " + vn);
    addControl (card.playButton, quorelle::ui::cardControlName (role, "playButton"));
    card.playButton.onClick = [this, role] { togglePreview (role); };
    quorelle::ui::setIcon (card.exportRoleButton, 4, "Export MIDI for " + vn);
    addControl (card.exportRoleButton, quorelle::ui::cardControlName (role, "exportRoleButton"));
    card.exportRoleButton.onClick = [this, role] { exportFile (role, false); };

    // "roleColour" holds the role index, not a colour value.
    card.dragButton.getProperties().set ("accentOutline", true);
    card.dragButton.getProperties().set ("roleColour", role);
    addControl (card.dragButton, quorelle::ui::cardControlName (role, "dragButton"));
    card.dragButton.onDragStart = [this, role] { exportFile (role, true); };
}

void QuorelleEditor::buildMacrosAndFooter()
{
    // Four macro sliders: indexes 0 to 2 are rotary, and index 3 is a linear slider marked
    // "useFilmstrip", which the layout gives a wide 240 x 44 slot. The 0..1 range set here is
    // later replaced by each slider's parameter once addAttachments runs.
    for (int i = 0; i < 4; ++i)
    {
        auto& slider = macroSliders[static_cast<std::size_t> (i)];
        slider.setRange (0.0, 1.0);
        slider.setSliderStyle (i < 3 ? juce::Slider::RotaryHorizontalVerticalDrag : juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, sliderTextBoxWidth, sliderTextBoxHeight);
        if (i == 3)
            slider.getProperties().set ("useFilmstrip", true);
        addControl (slider, quorelle::ui::indexedControlName ("macroSliders", i));
    }

    auto& settingsNow = processor.settings;
    // Tension and motion both show and read whole percentages through the helpers above.
    for (auto* percentSlider : { &tensionSlider, &motionSlider })
    {
        percentSlider->textFromValueFunction = [] (double value) { return percentText (value); };
        percentSlider->valueFromTextFunction = [] (const juce::String& text) { return percentValue (text); };
    }
    tensionSlider.setRange (0.0, 1.0);
    tensionSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    tensionSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, sliderTextBoxWidth, sliderTextBoxHeight);
    // Starts at the stored bias. refresh moves it again whenever the setting drifts more than
    // 0.005 away.
    tensionSlider.setValue (settingsNow.tensionBias.load(), juce::dontSendNotification);
    addControl (tensionSlider, "tensionSlider");
    tensionSlider.onValueChange = [this] { tensionChanged(); };

    motionSlider.setRange (0.0, 1.0);
    motionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // Unlike tension, motion shows its value to the right of the linear track.
    motionSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, motionTextBoxWidth, sliderTextBoxHeight);
    motionSlider.setValue (settingsNow.motionBias.load(), juce::dontSendNotification);
    addControl (motionSlider, "motionSlider");
    motionSlider.onValueChange = [this] { motionChanged(); };

    addControl (identityToggle, "identityToggle");
    addControl (hostSyncToggle, "hostSyncToggle");
    // Runs after the macro sliders and both toggles have been set up and added, because the
    // attachments bind to those components as they stand.
    addAttachments();

    addControl (advancedButton, "advancedButton");
    // Passes the opposite of the current advancedOpen. showSnapshot later brings advancedOpen back
    // in line with settings.advanced.
    advancedButton.onClick = [this] { toggleAdvanced (! advancedOpen); };
    addControl (detailsButton, "detailsButton");
    detailsButton.onClick = [this] { showWorkspace (3); };
    addControl (exportPartsButton, "exportPartsButton");
    exportPartsButton.onClick = [this] { exportParts(); };
    addControl (dragAllButton, "dragAllButton");
    // -1 with true drags all parts at once. The export button next to it uses -1 with false.
    dragAllButton.onDragStart = [this] { exportFile (-1, true); };
    exportButton.getProperties().set ("accentOutline", true);
    addControl (exportButton, "exportButton");
    exportButton.onClick = [this] { exportFile (-1, false); };
}

// The attachments take over each slider's range, value and value text from its
// parameter, and bind the two toggles both ways.
void QuorelleEditor::addAttachments()
{
    auto& parameters = processor.parameters;
    for (auto& slider : macroSliders)
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            parameters, slider.getComponentID(), slider));
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, "identity.keep", identityToggle));
    buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, "preview.sync", hostSyncToggle));
}

void QuorelleEditor::buildDrawer()
{
    const juce::StringArray dimensionNames { "Groove", "Notes", "Shape", "Structure" };
    for (int i = 0; i < 4; ++i)
    {
        // The Groove, Notes, Shape and Structure toggles start from settings.dimension[i].
        // showSnapshot keeps them matching on every new snapshot.
        auto& toggle = dimensionToggles[static_cast<std::size_t> (i)];
        toggle.setButtonText (dimensionNames[i]);
        toggle.setToggleState (processor.settings.dimension[static_cast<std::size_t> (i)].load(),
                               juce::dontSendNotification);
        // These toggles sit in the drawer and are named with rememberAs, so their layout slots are
        // read in the drawer's coordinates.
        drawer.addAndMakeVisible (toggle);
        rememberAs (toggle, quorelle::ui::indexedControlName ("dimensionToggles", i));
        toggle.onClick = [this, i] { dimensionToggled (i); };
    }

    // addControl runs first and drawer.addAndMakeVisible second. A component has one parent, so
    // the drawer is where the control ends up.
    const auto addToDrawer = [this] (juce::Component& control, const juce::String& layoutName)
    {
        addControl (control, layoutName);
        drawer.addAndMakeVisible (control);
    };

    // Id 1 is "Auto centre" and pitch class p gets id p + 2, so C (0) is id 2 and pitch class 11
    // is id 13. showDrawerFields selects tonicOverride + 2, so an override of -1 shows "Auto
    // centre".
    centreBox.addItem ("Auto centre", 1);
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        centreBox.addItem (quorelle::pitchClassName (pitchClass), pitchClass + 2);
    centreBox.setSelectedId (1, juce::dontSendNotification);
    addToDrawer (centreBox, "centreBox");

    // The fields write in the window's one typeface, their text centred on the line.
    for (auto* field : { &bpmEditor, &seedEditor, &offsetsEditor })
    {
        field->setFont (quorelle::ui::uiFont (13.0f, juce::Font::plain));
        field->setJustification (juce::Justification::centredLeft);
    }
    // BPM takes up to 7 digits and dots, and seed up to 12 digits. The offsets field has no
    // restriction, so its commas and signs can be typed. showDrawerFields overwrites these first
    // texts whenever the field lacks focus.
    bpmEditor.setInputRestrictions (7, "0123456789.");
    bpmEditor.setText ("0", false);
    addToDrawer (bpmEditor, "bpmEditor");
    seedEditor.setInputRestrictions (12, "0123456789");
    seedEditor.setText ("1", false);
    addToDrawer (seedEditor, "seedEditor");
    offsetsEditor.setText ("0", false);
    addToDrawer (offsetsEditor, "offsetsEditor");

    // Id 2 means MIDI input: startCaptureNow compares against it. Any other selection starts a
    // sidechain audio capture.
    routingBox.addItem ("Sidechain Audio", 1);
    routingBox.addItem ("MIDI Input", 2);
    routingBox.setSelectedId (1, juce::dontSendNotification);
    drawer.addAndMakeVisible (routingBox);
    rememberAs (routingBox, "routingBox");

    applyButton.getProperties().set ("primary", true);
    addToDrawer (applyButton, "applyButton");
    applyButton.onClick = [this] { applyCorrections(); };
    addToDrawer (doneButton, "doneButton");
    doneButton.onClick = [this] { toggleAdvanced (false); };

    // Label i takes the slot "drawerLabels[i]" in the layout, so this order must match the table
    // there.
    const juce::StringArray labelTexts { "CENTRE OVERRIDE",
                                         "BPM (0 = AUTO)",
                                         "SEED",
                                         "CAPTURE ROUTING",
                                         "SOURCE OFFSETS (BEATS)",
                                         "VARIATE DIMENSIONS",
                                         "SOURCE CORRECTIONS & VARIATION MASK" };
    for (int i = 0; i < 7; ++i)
    {
        auto& label = drawerLabels[static_cast<std::size_t> (i)];
        // Only the last label, index 6, is the drawer's heading. It is larger and drawn in the
        // accent colour.
        const bool heading = i == 6;
        label.setText (labelTexts[i], juce::dontSendNotification);
        label.setFont (quorelle::ui::uiFont (heading ? 12.5f : 10.0f, juce::Font::bold));
        label.setColour (juce::Label::textColourId,
                         juce::Colour (heading ? quorelle::ui::palette::accent : quorelle::ui::palette::textDim));
        drawer.addAndMakeVisible (label);
        rememberAs (label, quorelle::ui::indexedControlName ("drawerLabels", i));
    }
}
