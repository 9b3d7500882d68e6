// The settings menu, the corrections of the advanced drawer and the capture button.

#include "ui/editor/QuorelleEditor.h"

#include "ui/editor/CorrectionsText.h"
#include "ui/editor/SupportInformation.h"
#include "ui/theme/Palette.h"

#include <variant>

namespace
{
// Menu item ids. The size items use their own percentage (100, 125, 150) as id, so they cannot
// clash with 1 and 2.
constexpr int guideItem = 1;
constexpr int copySupportItem = 2;
constexpr int sizePercents[] = { 100, 125, 150 };
// Width of the canvas at 100 %, used to tell which size step is stored.
constexpr int canvasWidth = 1180;
constexpr int midiInputRoutingId = 2;
} // namespace

juce::PopupMenu QuorelleEditor::settingsMenu() const
{
    const auto storedWidth = processor.settings.editorUserWidth.load();
    juce::PopupMenu sizes;
    for (const auto percent : sizePercents)
        sizes.addItem (percent, juce::String (percent) + " %", true, storedWidth == percent * canvasWidth / 100);

    juce::PopupMenu menu;
    menu.addItem (guideItem, "Guide / information");
    menu.addSubMenu ("UI size", sizes);
    menu.addItem (copySupportItem, "Copy support info");
    return menu;
}

void QuorelleEditor::settings()
{
    // The menu answers after this call returns, so the callback goes through a SafePointer and
    // does nothing if the editor has been deleted by then.
    settingsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton),
                                  [safe = juce::Component::SafePointer<QuorelleEditor> (this)] (int result)
                                  {
                                      if (safe != nullptr)
                                          safe->settingsChosen (result);
                                  });
}

void QuorelleEditor::settingsChosen (int itemId)
{
    if (itemId == guideItem)
        showHelp();
    else if (itemId == copySupportItem)
        juce::SystemClipboard::copyTextToClipboard (supportInformation());
    else
        setUiScale (itemId); // a dismissed menu (0) is no size and does nothing
}

juce::String QuorelleEditor::supportInformation() const
{
    return quorelle::ui::supportInformation (processor.wrapperType, juce::PluginHostType().getHostDescription(),
                                             processor.getSampleRate(), processor.getBlockSize(), shown.status);
}

void QuorelleEditor::applyCorrections()
{
    // Returns either a refusal message or the parsed corrections. The centre box's raw item id is
    // passed as it is.
    auto read = quorelle::ui::readCorrections (centreBox.getSelectedId(), bpmEditor.getText(), seedEditor.getText(),
                                               offsetsEditor.getText());
    if (auto* refusal = std::get_if<juce::String> (&read))
    {
        // A refusal is shown in the error colour and nothing reaches the controller. The next
        // snapshot's status replaces the text.
        statusLabel.setColour (juce::Label::textColourId, quorelle::ui::palette::error);
        statusLabel.setText (*refusal, juce::dontSendNotification);
        return;
    }
    auto& corrections = std::get<quorelle::ui::Corrections> (read);
    processor.controller.corrections (corrections.tonic, corrections.bpm, corrections.seed,
                                      std::move (corrections.offsets));
}

void QuorelleEditor::toggleCapture()
{
    // Read on every click, so the click acts on the capture as it is now.
    if (processor.captureState.load() != quorelle::CaptureState::Idle)
    {
        processor.stopCapture();
        return;
    }
    // With no source loaded there is nothing to replace, so capture starts without asking.
    if (shown.state->sources.empty())
    {
        startCaptureNow();
        return;
    }
    // Asks before replacing the source. The callback starts capture only for result 1 and only
    // while the editor still exists.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Replace source with capture?")
                                      .withMessage ("The previous source and MIDI result stay available in Undo.")
                                      .withButton ("CAPTURE")
                                      .withButton ("CANCEL")
                                      .withAssociatedComponent (this),
                                  [safe = juce::Component::SafePointer<QuorelleEditor> (this)] (int result)
                                  {
                                      if (result == 1 && safe != nullptr)
                                          safe->startCaptureNow();
                                  });
}

// The routing is read when the capture starts, not when the box opened.
void QuorelleEditor::startCaptureNow()
{
    // true asks for MIDI input capture, when routing id 2 is selected; false asks for sidechain
    // audio.
    processor.startCapture (routingBox.getSelectedId() == midiInputRoutingId);
}
