/*
 * Builds session snapshots by hand, passes them to showSnapshot and reads back what the source
 * panel, status label and command buttons show. snapshotOf wraps a state with a fixed status text
 * and the controller's current revision. threeUncertainSources supplies three sources with
 * low-confidence key and BPM and a length of eight and a half bars. The tests cover the empty
 * panel, the filled panel, the error detail line and the busy state.
 */
#include "EditorFixture.h"

#include "ui/sourcepanel/SourcePanel.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// The state is moved into a shared const pointer. The revision comes from the fixture processor's
// controller rather than being a fixed number.
SessionSnapshot snapshotOf (QuorelleProcessor& processor, SessionState state)
{
    SessionSnapshot snapshot;
    snapshot.state = std::make_shared<const SessionState> (std::move (state));
    snapshot.status = "Source analyzed. Check centre and BPM, then Generate.";
    snapshot.revision = processor.controller.currentRevision();
    return snapshot;
}

// All three sources are marked MIDI whatever their file extension, and audioOnly is false; the
// panel test expects this as no audio and the "[Exact MIDI DNA]" tag.
SessionState threeUncertainSources()
{
    SessionState state;
    for (const auto* name : { "a.mid", "b.wav", "c.flac" })
    {
        Source source;
        source.name = name;
        source.kind = "MIDI";
        state.sources.push_back (source);
    }
    auto& analysis = state.analysis;
    // A tonic confidence of 0.41 is what the panel turns into "Uncertain (41%)" instead of naming
    // the key.
    analysis.tonic = 9;
    analysis.tonicConfidence = 0.41;
    analysis.bpm = 97.25;
    analysis.bpmConfidence = 0.5;
    analysis.audioOnly = false;
    // There are eight full bars of 3840 ticks and a ninth of 1920. At four beats per 3840-tick
    // bar, that half bar is the "+ 2.00 beats" in the length text.
    for (int bar = 0; bar < 9; ++bar)
    {
        Bar b;
        b.start = bar * 3840;
        b.end = bar == 8 ? b.start + 1920 : b.start + 3840;
        analysis.bars.push_back (b);
    }
    return state;
}

TEST (EditorSnapshot, TheSourcePanelSummarisesTheShownSources)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto* panel = dynamic_cast<quorelle::ui::SourcePanel*> (editor.findControl ("sourcePanel"));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->headline, "DROP AUDIO / MIDI / STEMS");
    EXPECT_EQ (panel->keyText, "Key: --");
    EXPECT_FALSE (panel->hasSource);

    editor.showSnapshot (snapshotOf (fixture.processor, threeUncertainSources()), 0);
    EXPECT_TRUE (panel->hasSource);
    EXPECT_FALSE (panel->hasAudio);
    EXPECT_EQ (panel->headline, "3 ALIGNED SOURCES");
    EXPECT_EQ (panel->infoLine, "a.mid  /  b.wav  /  c.flac   [Exact MIDI DNA]");
    EXPECT_EQ (panel->keyText, "Key: Uncertain (41%)");
    EXPECT_EQ (panel->bpmText, "BPM: 97.3?"); // one decimal; "?" below 60 % confidence
    EXPECT_EQ (panel->lengthText, "Length: 8 bars + 2.00 beats (4/4)");
    EXPECT_EQ (panel->moodText, "Mood: Follow Source");
}

TEST (EditorSnapshot, ADetailLineShowsAsAnErrorAndWithoutResultTheCommandsWait)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto snapshot = snapshotOf (fixture.processor, threeUncertainSources());
    snapshot.detail = "Source limit is 16 files.";
    // A detail text takes over the status line, prefixed with "!  " and drawn in palette::error.
    editor.showSnapshot (snapshot, 0);

    auto* status = dynamic_cast<juce::Label*> (editor.findControl ("statusLabel"));
    ASSERT_NE (status, nullptr);
    EXPECT_EQ (status->getText(), "!  Source limit is 16 files.");
    EXPECT_EQ (status->findColour (juce::Label::textColourId), quorelle::ui::palette::error);

    const auto enabled = [&editor] (const char* name) { return editor.findControl (name)->isEnabled(); };
    // Generate stays enabled while not busy. Variate, export, the card drag buttons and undo stay
    // disabled, since this snapshot carries no generated result.
    EXPECT_TRUE (enabled ("generateButton"));
    EXPECT_FALSE (enabled ("variateButton"));
    EXPECT_FALSE (enabled ("exportButton"));
    EXPECT_FALSE (enabled ("roleCards[0].dragButton"));
    EXPECT_FALSE (enabled ("undoButton"));

    // Busy disables generate and source choosing and shows the cancel button.
    snapshot.busy = true;
    editor.showSnapshot (snapshot, 0);
    EXPECT_FALSE (enabled ("generateButton"));
    EXPECT_FALSE (enabled ("chooseButton"));
    EXPECT_TRUE (editor.findControl ("cancelButton")->isVisible());
}

} // namespace
} // namespace quorelle::test
