// What the pills, boxes, sliders, preview buttons and command buttons do. No
// handler waits or checks whether the controller is busy: a command posted
// while another runs supersedes it, results come back through the snapshot,
// and only the refresh enables, disables and relabels controls. Every write to
// a setting or preview control shared with the audio thread is a sequentially
// consistent exchange; the request counters rise by an atomic increment.

#include "ui/editor/QuorelleEditor.h"

namespace
{

// A choice parameter set the way a host would see a user's edit; an id that is
// not in the tree changes nothing.
void setChoiceParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, int choice)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (choice)));
}

} // namespace

void QuorelleEditor::chooseMode (int pill)
{
    setChoiceParameter (processor.parameters, "generate.mode", pill);
    syncPills();
}

void QuorelleEditor::chooseVoices (int pill)
{
    setChoiceParameter (processor.parameters, "generate.voice_count", pill);
    syncPills();
}

void QuorelleEditor::chooseLogic (int pill)
{
    processor.settings.ensembleLogic.exchange (pill);
    syncPills();
}

void QuorelleEditor::chooseMood (int pill)
{
    setChoiceParameter (processor.parameters, "mood.profile", pill);
    syncPills();
}

void QuorelleEditor::moodBlendChanged()
{
    processor.settings.moodBlend.exchange (static_cast<float> (moodBlendSlider.getValue()));
}

void QuorelleEditor::tensionChanged()
{
    processor.settings.tensionBias.exchange (static_cast<float> (tensionSlider.getValue()));
}

void QuorelleEditor::motionChanged()
{
    processor.settings.motionBias.exchange (static_cast<float> (motionSlider.getValue()));
}

// The item ids are the settings' values plus one.
void QuorelleEditor::feelChanged()
{
    processor.settings.rhythmFeel.exchange (feelBox.getSelectedId() - 1);
}

void QuorelleEditor::scaleChanged()
{
    processor.settings.scaleChoice.exchange (scaleBox.getSelectedId() - 1);
}

void QuorelleEditor::dimensionToggled (int dimension)
{
    const auto index = static_cast<std::size_t> (dimension);
    processor.settings.dimension[index].exchange (dimensionToggles[index].getToggleState());
}

// The button playing stops; any other starts (or switches to) its role without
// stopping first, so the audio thread moves straight to the new request.
void QuorelleEditor::togglePreview (int role)
{
    auto& exchange = processor.exchange;
    if (exchange.previewPlaying.load() && exchange.previewRole.load() == role)
    {
        exchange.previewPlaying.exchange (false);
    }
    else
    {
        exchange.previewRole.exchange (role);
        exchange.previewRequest.fetch_add (1);
        exchange.previewPlaying.exchange (true);
    }
    updatePreviewButtons();
}

void QuorelleEditor::updatePreviewButtons()
{
    const auto& exchange = processor.exchange;
    const bool playing = exchange.previewPlaying.load();
    const auto role = exchange.previewRole.load();
    ensembleButton.setToggleState (playing && role < 0, juce::dontSendNotification);
    for (int r = 0; r < 3; ++r)
        roleCards[static_cast<std::size_t> (r)].playButton.setToggleState (playing && role == r,
                                                                           juce::dontSendNotification);
}

// The button flips its own state on a click; the refresh sets it back from the
// flag when something else (a capture) stops the audition.
void QuorelleEditor::toggleSourceAudition()
{
    auto& exchange = processor.exchange;
    exchange.sourcePlaying.exchange (sourcePlayButton.getToggleState());
    exchange.sourceRequest.fetch_add (1);
}

// ADVANCED flips the drawer, DONE closes it; the setting travels with the host
// state, so the next window opens the same way.
void QuorelleEditor::toggleAdvanced (bool open)
{
    advancedOpen = open;
    processor.settings.advanced.exchange (advancedOpen);
    advancedButton.setToggleState (advancedOpen, juce::dontSendNotification);
    drawer.setVisible (advancedOpen);
    resized();
    repaint();
}

void QuorelleEditor::undo (bool redo)
{
    processor.controller.undo (redo);
}

// The settings of the moment of the click go with the request; later changes
// wait for the next GENERATE (the refresh says so).
void QuorelleEditor::generate (quorelle::Operation operation, int role)
{
    quorelle::Intent intent;
    processor.readIntent (intent);
    processor.controller.generate (intent, operation, role);
}

void QuorelleEditor::cancelCommand()
{
    processor.controller.cancel();
}

void QuorelleEditor::toggleMute (int role, bool solo)
{
    processor.controller.toggleMute (role, solo);
}

void QuorelleEditor::toggleLock (int role)
{
    processor.controller.toggleLock (role);
}
