// What the controls do: the pills, boxes and sliders write the parameters and
// options, the preview buttons drive the exchange, and the command buttons post
// to the controller with the settings of the moment of the click.

#include "EditorFixture.h"
#include "EditorProbes.h"

#include "support/EditorSessions.h"

#include "ui/editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// A role's notes as one comparable list.
std::vector<std::array<std::int64_t, 5>> noteList (const std::vector<Note>& notes)
{
    std::vector<std::array<std::int64_t, 5>> list;
    for (const auto& n : notes)
        list.push_back ({ n.start, n.end, n.pitch, n.velocity, n.channel });
    return list;
}

float choice (QuorelleProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Which pill of a row is on, or -1 when not exactly one.
int pillOn (QuorelleEditor& editor, const char* row, int count)
{
    int on = -1;
    for (int i = 0; i < count; ++i)
        if (button (editor, ui::indexedControlName (row, i)).getToggleState())
            on = on < 0 ? i : -2;
    return on < 0 ? -1 : on;
}

TEST (EditorCommands, PillsSetTheirParameterOrOptionAndLeaveExactlyOnePillOn)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& processor = fixture.processor;

    ASSERT_TRUE (click (editor, "modePills[2]"));
    EXPECT_EQ (choice (processor, "generate.mode"), 2.0f);
    EXPECT_EQ (pillOn (editor, "modePills", 4), 2);

    ASSERT_TRUE (click (editor, "voicePills[1]"));
    EXPECT_EQ (choice (processor, "generate.voice_count"), 1.0f);
    EXPECT_EQ (pillOn (editor, "voicePills", 3), 1);

    ASSERT_TRUE (click (editor, "moodPills[4]"));
    EXPECT_EQ (choice (processor, "mood.profile"), 4.0f);
    EXPECT_EQ (pillOn (editor, "moodPills", 5), 4);

    ASSERT_TRUE (click (editor, "logicPills[3]"));
    EXPECT_EQ (processor.settings.ensembleLogic.load(), 3);
    EXPECT_EQ (pillOn (editor, "logicPills", 4), 3);

    // A pill clicked again stays on: pills choose, they do not toggle.
    ASSERT_TRUE (click (editor, "logicPills[3]"));
    EXPECT_EQ (pillOn (editor, "logicPills", 4), 3);

    // A change from elsewhere (the host, a restore) shows on the next refresh.
    setChoice (processor, "generate.mode", 0);
    processor.settings.ensembleLogic = 0;
    editor.refresh();
    EXPECT_EQ (pillOn (editor, "modePills", 4), 0);
    EXPECT_EQ (pillOn (editor, "logicPills", 4), 0);
}

TEST (EditorCommands, BoxesSlidersAndDimensionTogglesWriteTheOptions)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& settings = fixture.processor.settings;

    control<juce::ComboBox> (editor, "feelBox").setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (settings.rhythmFeel.load(), 4); // "Triplet / Half"
    control<juce::ComboBox> (editor, "scaleBox").setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (settings.scaleChoice.load(), 3);
    control<juce::ComboBox> (editor, "scaleBox").setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (settings.scaleChoice.load(), 0); // "Auto Scale"
    // A change from elsewhere (a restore) shows on the next refresh.
    settings.rhythmFeel = 2;
    editor.refresh();
    EXPECT_EQ (control<juce::ComboBox> (editor, "feelBox").getSelectedId(), 3);

    control<juce::Slider> (editor, "tensionSlider").setValue (0.8, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings.tensionBias.load(), 0.8f);
    control<juce::Slider> (editor, "motionSlider").setValue (0.1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings.motionBias.load(), 0.1f);
    control<juce::Slider> (editor, "moodBlendSlider").setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (settings.moodBlend.load(), 0.3f);

    // The refresh moves a slider only when the setting is more than 0.005 away.
    settings.tensionBias = 0.804f;
    settings.motionBias = 0.2f;
    editor.refresh();
    EXPECT_DOUBLE_EQ (control<juce::Slider> (editor, "tensionSlider").getValue(), 0.8);
    EXPECT_NEAR (control<juce::Slider> (editor, "motionSlider").getValue(), 0.2, 1e-6);

    ASSERT_FALSE (settings.dimension[3].load());
    ASSERT_TRUE (click (editor, "dimensionToggles[3]"));
    EXPECT_TRUE (settings.dimension[3].load());
    ASSERT_TRUE (click (editor, "dimensionToggles[0]"));
    EXPECT_FALSE (settings.dimension[0].load());
}

TEST (EditorCommands, TensionAndMotionReadAsWholePercentages)
{
    EditorFixture fixture;
    for (const auto* name : { "tensionSlider", "motionSlider" })
    {
        SCOPED_TRACE (name);
        auto& slider = control<juce::Slider> (*fixture.editor, name);
        const std::pair<double, const char*> shown[] = {
            { 0.125, "12 %" }, { 0.375, "38 %" }, { 0.45, "45 %" }, { 0.0, "0 %" }, { 1.0, "100 %" }
        };
        for (const auto& [value, text] : shown)
            EXPECT_EQ (slider.getTextFromValue (value), text) << value;
        const std::pair<const char*, double> typed[] = {
            { "70", 0.7 }, { "70 %", 0.7 }, { "45 %", 0.45 }, { "12.5", 0.125 }, { "letters", 0.0 }
        };
        for (const auto& [text, value] : typed)
            EXPECT_DOUBLE_EQ (slider.getValueFromText (text), value) << text;
    }
}

struct PreviewCase
{
    const char* name;
    bool playing;
    int role;
    const char* clicked;
    bool playingAfter;
    int roleAfter;
    int requests;           // how far the request counter rose
    std::array<bool, 4> on; // ENSEMBLE, then the play buttons of V1 to V3
};

TEST (EditorCommands, ThePreviewButtonsStartStopAndSwitch)
{
    // clang-format off
    const PreviewCase cases[] = {
        { "ENSEMBLE while nothing plays", false, -1, "ensembleButton", true, -1, 1, { true, false, false, false } },
        { "ENSEMBLE again stops", true, -1, "ensembleButton", false, -1, 0, { false, false, false, false } },
        { "V2 while the ensemble plays", true, -1, "roleCards[1].playButton", true, 1, 1,
          { false, false, true, false } },
        { "V2 while V2 plays stops it", true, 1, "roleCards[1].playButton", false, 1, 0,
          { false, false, false, false } },
        { "V3 while V2 plays", true, 1, "roleCards[2].playButton", true, 2, 1, { false, false, false, true } },
        { "ENSEMBLE while V1 plays", true, 0, "ensembleButton", true, -1, 1, { true, false, false, false } },
        { "V1 while stopped on V1", false, 0, "roleCards[0].playButton", true, 0, 1, { false, true, false, false } },
    };
    // clang-format on
    const char* const buttons[] = { "ensembleButton", "roleCards[0].playButton", "roleCards[1].playButton",
                                    "roleCards[2].playButton" };

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& exchange = fixture.processor.exchange;
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        exchange.previewPlaying = row.playing;
        exchange.previewRole = row.role;
        const auto before = exchange.previewRequest.load();
        // The handler itself: the buttons are enabled only with a result.
        button (editor, row.clicked).onClick();
        EXPECT_EQ (exchange.previewPlaying.load(), row.playingAfter);
        EXPECT_EQ (exchange.previewRole.load(), row.roleAfter);
        EXPECT_EQ (exchange.previewRequest.load() - before, static_cast<std::uint64_t> (row.requests));
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ (button (editor, buttons[i]).getToggleState(), row.on[i]) << buttons[i];
    }

    // The preview stopped elsewhere (a capture starting) turns the buttons off.
    exchange.previewPlaying = false;
    editor.refresh();
    for (const auto* name : buttons)
        EXPECT_FALSE (button (editor, name).getToggleState()) << name;
}

TEST (EditorCommands, TheSourceAuditionFollowsItsButtonAndTheFlag)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& exchange = fixture.processor.exchange;
    auto& play = button (editor, "sourcePlayButton");
    play.setEnabled (true); // a loaded audio source enables it
    const auto before = exchange.sourceRequest.load();

    ASSERT_TRUE (click (play));
    EXPECT_TRUE (exchange.sourcePlaying.load());
    EXPECT_EQ (exchange.sourceRequest.load(), before + 1);
    ASSERT_TRUE (click (play));
    EXPECT_FALSE (exchange.sourcePlaying.load());
    EXPECT_EQ (exchange.sourceRequest.load(), before + 2);

    exchange.sourcePlaying = true;
    editor.refresh();
    EXPECT_TRUE (play.getToggleState());
    exchange.sourcePlaying = false; // a capture stopped it
    editor.refresh();
    EXPECT_FALSE (play.getToggleState());
}

TEST (EditorCommands, AdvancedOpensAndClosesTheDrawerAndRemembersIt)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& settings = fixture.processor.settings;
    auto& advanced = button (editor, "advancedButton");
    const auto* drawerControl = editor.findControl ("bpmEditor");
    const auto drawerShown = [drawerControl] { return drawerControl->getParentComponent()->isVisible(); };

    ASSERT_TRUE (click (advanced));
    EXPECT_TRUE (settings.advanced.load());
    EXPECT_TRUE (advanced.getToggleState());
    EXPECT_TRUE (drawerShown());

    // The drawer covers ADVANCED; DONE closes it.
    ASSERT_TRUE (click (editor, "doneButton"));
    EXPECT_FALSE (settings.advanced.load());
    EXPECT_FALSE (advanced.getToggleState());
    EXPECT_FALSE (drawerShown());

    ASSERT_TRUE (click (advanced));
    ASSERT_TRUE (click (advanced));
    EXPECT_FALSE (settings.advanced.load());
    EXPECT_FALSE (advanced.getToggleState());
    EXPECT_FALSE (drawerShown());

    // DONE while closed still writes the setting.
    settings.advanced = true;
    button (editor, "doneButton").onClick();
    EXPECT_FALSE (settings.advanced.load());
    EXPECT_FALSE (drawerShown());

    // A restore that opens it shows on the next rebuild.
    settings.advanced = true;
    fixture.processor.controller.cancel();
    editor.refresh();
    EXPECT_TRUE (drawerShown());
    EXPECT_TRUE (advanced.getToggleState());
}

TEST (EditorCommands, GeneratePostsAndTheStatusTurnsToWorkingUntilCancel)
{
    ScratchFolder files;
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& controller = fixture.processor.controller;
    importLoopAndPulse (fixture.processor, files);
    editor.refresh();
    ASSERT_TRUE (editor.findControl ("generateButton")->isEnabled());

    // Without its worker, what the click posted stays pending. The handlers
    // run directly here: the message loop a click waits in would let the
    // timer's own refresh show the progress text before this test looks.
    controller.stop();
    const auto before = controller.currentRevision();
    button (editor, "generateButton").onClick();
    EXPECT_EQ (controller.currentRevision(), before + 1);
    editor.refresh();
    EXPECT_EQ (statusText (editor), "Working...");
    EXPECT_TRUE (editor.findControl ("cancelButton")->isVisible());
    EXPECT_FALSE (editor.findControl ("generateButton")->isEnabled());
    EXPECT_FALSE (editor.findControl ("chooseButton")->isEnabled());

    ASSERT_TRUE (editor.findControl ("cancelButton")->isEnabled());
    button (editor, "cancelButton").onClick();
    editor.refresh();
    EXPECT_TRUE (statusText (editor).startsWith ("Cancelled. Previous result kept.  /  ")) << statusText (editor);
    EXPECT_FALSE (editor.findControl ("cancelButton")->isVisible());
    EXPECT_TRUE (editor.findControl ("generateButton")->isEnabled());
}

// Runs the click's command to its commit and shows it.
void clickAndCommit (QuorelleEditor& editor, QuorelleProcessor& processor, const juce::String& name)
{
    const auto before = processor.controller.currentRevision();
    ASSERT_TRUE (click (editor, name)) << name;
    waitForCommit (processor, before);
    editor.refresh();
}

TEST (EditorCommands, TheCommandButtonsReachTheSessionWithTheSettingsOfTheClick)
{
    ScratchFolder files;
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& processor = fixture.processor;
    importLoopAndPulse (processor, files);
    editor.refresh();

    ASSERT_TRUE (click (editor, "voicePills[2]"));
    ASSERT_TRUE (click (editor, "modePills[1]"));
    clickAndCommit (editor, processor, "generateButton");
    auto state = processor.controller.snapshot().state;
    ASSERT_TRUE (state->hasResult);
    EXPECT_EQ (state->composition.voiceCount, 3);
    EXPECT_EQ (state->intent.mode, 1);
    EXPECT_TRUE (statusText (editor).startsWith ("Joint composition ready."));

    // V3's vary button: V1 and V2 stay, and the pills moved after the click
    // do not reach the request.
    const auto before = processor.controller.currentRevision();
    const auto v1 = noteList (state->composition.roles[0].notes);
    const auto v3 = noteList (state->composition.roles[2].notes);
    ASSERT_TRUE (click (editor, "roleCards[2].varyButton"));
    setChoice (processor, "generate.mode", 3);
    waitForCommit (processor, before);
    const auto varied = processor.controller.snapshot();
    state = varied.state;
    EXPECT_TRUE (varied.status.startsWith ("V3 variation ready.")) << varied.status;
    EXPECT_EQ (state->intent.mode, 1);
    // Until the mode is set back, the window hints that the settings changed
    // (the first refresh may be the rebuild, the second one shows the hint).
    editor.refresh();
    editor.refresh();
    EXPECT_EQ (statusText (editor), "Settings updated - click GENERATE to apply. Existing MIDI stays ready.");
    setChoice (processor, "generate.mode", 1);
    EXPECT_EQ (noteList (state->composition.roles[0].notes), v1);
    EXPECT_NE (noteList (state->composition.roles[2].notes), v3);

    clickAndCommit (editor, processor, "roleCards[1].muteButton");
    EXPECT_TRUE (button (editor, "roleCards[1].muteButton").getToggleState());
    clickAndCommit (editor, processor, "roleCards[0].soloButton");
    EXPECT_TRUE (button (editor, "roleCards[0].soloButton").getToggleState());
    EXPECT_TRUE (processor.controller.snapshot().state->composition.roles[0].solo);
    clickAndCommit (editor, processor, "roleCards[0].lockButton");
    EXPECT_TRUE (processor.controller.snapshot().state->composition.roles[0].locked);

    clickAndCommit (editor, processor, "variateButton");
    EXPECT_TRUE (statusText (editor).startsWith ("Variation ready. Locked roles preserved."));
    clickAndCommit (editor, processor, "newIdeaButton");
    EXPECT_TRUE (statusText (editor).startsWith ("New phrase, rhythm and register architecture ready."));

    clickAndCommit (editor, processor, "undoButton");
    EXPECT_TRUE (statusText (editor).startsWith ("Undo restored."));
    EXPECT_TRUE (editor.findControl ("redoButton")->isEnabled());
    clickAndCommit (editor, processor, "redoButton");
    EXPECT_TRUE (statusText (editor).startsWith ("Redo restored."));
    EXPECT_FALSE (editor.findControl ("redoButton")->isEnabled());
}

} // namespace
} // namespace quorelle::test
