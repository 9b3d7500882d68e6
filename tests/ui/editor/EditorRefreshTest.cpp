// The refresh: what the window shows for a snapshot (texts, colours, enabled
// states), what it shows between revisions (progress, the settings hint, the
// capture texts), the playheads and the control-info box.

#include "EditorFixture.h"
#include "EditorProbes.h"

#include "support/EditorSessions.h"

#include "ui/editor/EditorLayout.h"
#include "ui/lanes/EnsembleOverview.h"
#include "ui/lanes/MidiLane.h"
#include "ui/sourcepanel/SourcePanel.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorelle::test
{
namespace
{

namespace palette = quorelle::ui::palette;

// The status text of a freshly analysed source, used as the default snapshot status and in the
// expected texts.
const char* const importedStatus = "Source analyzed. Check centre and BPM, then Generate.";
const char* const settingsHint = "Settings updated - click GENERATE to apply. Existing MIDI stays ready.";

// A source with only a name and the kind "MIDI"; it has no notes or audio preview.
Source midiSource (const char* name)
{
    Source source;
    source.name = name;
    source.kind = "MIDI";
    return source;
}

// Builds `count` bars of ticksPerBeat × beats ticks each, placed end to end; only the last bar is
// cut to lastSpan. For example, barsOf (9, 960, 4, 1920) makes eight full bars of 3840 ticks and a
// ninth of 1920 ticks, that is two beats.
std::vector<Bar> barsOf (int count, std::int64_t ticksPerBeat, int beats, std::int64_t lastSpan)
{
    std::vector<Bar> bars;
    const auto barTicks = ticksPerBeat * beats;
    for (int n = 0; n < count; ++n)
    {
        Bar bar;
        bar.start = n * barTicks;
        bar.end = bar.start + (n == count - 1 ? lastSpan : barTicks);
        bar.ticksPerBeat = ticksPerBeat;
        bar.beats = beats;
        bars.push_back (bar);
    }
    return bars;
}

// A tonic confidence of 0.41 shows as "Uncertain (41%)", 97.25 BPM shows as 97.3, and the
// half-length ninth bar shows as "8 bars + 2.00 beats".
SessionState threeUncertainSources()
{
    SessionState state;
    for (const auto* name : { "a.mid", "b.mid", "c.mid" })
        state.sources.push_back (midiSource (name));
    state.analysis.tonic = 9;
    state.analysis.mode = 2;
    state.analysis.tonicConfidence = 0.41;
    state.analysis.bpm = 97.25;
    state.analysis.bpmConfidence = 0.9;
    state.analysis.audioOnly = false;
    state.analysis.bars = barsOf (9, 960, 4, 1920);
    return state;
}

// With host tempo 124 and a BPM confidence of only 0.3, the panel shows "124.0 (Host)" rather than
// a question mark. Four full bars of three beats show as "4 bars (3/4)", and the single warning
// becomes the status suffix.
SessionState oneHostTimedAudioSource()
{
    SessionState state;
    Source source;
    source.name = "Pulse.wav";
    source.kind = "Audio";
    source.hostTempo = 124.0;
    source.previewSamples.assign (100, 0.1f);
    state.sources.push_back (source);
    state.analysis.tonic = 9;
    state.analysis.mode = 2;
    state.analysis.tonicConfidence = 0.85;
    state.analysis.bpm = 124.0;
    state.analysis.bpmConfidence = 0.3; // the host's tempo wins over the "?"
    state.analysis.audioOnly = true;
    state.analysis.meterNumerator = 3;
    state.analysis.bars = barsOf (4, 960, 3, 2880);
    state.analysis.moods.push_back ({ "Hypnotic", "steady pulse", 0.8f });
    state.analysis.warnings.add ("Mood tags are estimates.");
    return state;
}

// A result of `voices` roles, each with a few notes; `locked` locks them all.
SessionState resultOf (int voices, bool locked)
{
    auto state = threeUncertainSources();
    state.hasResult = true;
    state.composition.voiceCount = voices;
    state.composition.length = 9 * 3840;
    for (int r = 0; r < voices; ++r)
    {
        auto& role = state.composition.roles[static_cast<std::size_t> (r)];
        role.name = "Role " + juce::String (r + 1);
        role.locked = locked;
        role.notes.push_back ({ 0, 480, 60 + r, 90 });
    }
    return state;
}

// The state is moved into a shared const object, so rows can build it by value.
SessionSnapshot snapshotOf (QuorelleProcessor& processor, SessionState state, const char* status = importedStatus)
{
    SessionSnapshot snapshot;
    snapshot.state = std::make_shared<const SessionState> (std::move (state));
    snapshot.status = status;
    // The controller's own revision: a refresh after this one finds nothing new.
    snapshot.revision = processor.controller.currentRevision();
    return snapshot;
}

// One row of the source-panel table: the state to show and the six texts the panel must then hold.
struct PanelTexts
{
    const char* name;
    std::function<SessionState()> state;
    const char* headline;
    const char* infoLine;
    const char* key;
    const char* bpm;
    const char* length;
    const char* mood;
};

TEST (EditorRefresh, TheSourcePanelTextsFollowTheAnalysis)
{
    const PanelTexts cases[] = {
        { "no sources", [] { return SessionState {}; }, "DROP AUDIO / MIDI / STEMS",
          "WAV / AIFF / FLAC / OGG / OPUS / MP3 / M4A / AAC / WMA / MP4 / MIDI", "Key: --", "BPM: --", "Length: --",
          "Mood: Follow Source" },
        { "three sources, an uncertain centre, a short last bar", threeUncertainSources, "3 ALIGNED SOURCES",
          "a.mid  /  b.mid  /  c.mid   [Exact MIDI DNA]", "Key: Uncertain (41%)", "BPM: 97.3",
          "Length: 8 bars + 2.00 beats (4/4)", "Mood: Follow Source" },
        { "one audio source on the host's tempo, in 3/4", oneHostTimedAudioSource, "Pulse.wav",
          "Pulse.wav   [HPSS Audio DNA]", "Key: A Minor (85%)", "BPM: 124.0 (Host)", "Length: 4 bars (3/4)",
          "Mood: Hypnotic" },
        { "a tempo correction drops the host mark and shows the doubt",
          []
          {
              // A tempo correction that equals the host tempo still removes the "(Host)" mark;
              // with confidence 0.3 the value then shows a question mark.
              auto state = oneHostTimedAudioSource();
              state.tempoOverride = 124.0;
              return state;
          },
          "Pulse.wav", "Pulse.wav   [HPSS Audio DNA]", "Key: A Minor (85%)", "BPM: 124.0?", "Length: 4 bars (3/4)",
          "Mood: Hypnotic" },
        { "an analysis without bars",
          []
          {
              auto state = threeUncertainSources();
              state.analysis.bars.clear();
              // Mode 0 shows the tonic with no mode word ("A"), and a confidence of 0.6 is high
              // enough to name it.
              state.analysis.mode = 0;
              state.analysis.tonicConfidence = 0.6;
              return state;
          },
          "3 ALIGNED SOURCES", "a.mid  /  b.mid  /  c.mid   [Exact MIDI DNA]", "Key: A (60%)", "BPM: 97.3",
          "Length: 0 bars (4/4)", "Mood: Follow Source" },
        { "the strongest mood, the earlier of two equal ones",
          []
          {
              auto state = oneHostTimedAudioSource();
              // The two 0.5 moods tie; the earlier one in the list, Spacious, wins over Deep.
              state.analysis.moods = { { "Hypnotic", "repeats", 0.3f },
                                       { "Spacious", "long notes", 0.5f },
                                       { "Deep", "dark", 0.5f } };
              return state;
          },
          "Pulse.wav", "Pulse.wav   [HPSS Audio DNA]", "Key: A Minor (85%)", "BPM: 124.0 (Host)",
          "Length: 4 bars (3/4)", "Mood: Spacious" },
        { "one bar shorter than a beat",
          []
          {
              auto state = threeUncertainSources();
              // A single bar of 240 ticks at 960 per beat is 0 bars + 0.25 beats.
              state.analysis.bars = barsOf (1, 960, 4, 240);
              return state;
          },
          "3 ALIGNED SOURCES", "a.mid  /  b.mid  /  c.mid   [Exact MIDI DNA]", "Key: Uncertain (41%)", "BPM: 97.3",
          "Length: 0 bars + 0.25 beats (4/4)", "Mood: Follow Source" },
    };

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& panel = control<ui::SourcePanel> (editor, "sourcePanel");
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // Capture state 0 is passed, so only the snapshot decides the texts.
        editor.showSnapshot (snapshotOf (fixture.processor, row.state()), 0);
        EXPECT_EQ (panel.headline, row.headline);
        EXPECT_EQ (panel.infoLine, row.infoLine);
        EXPECT_EQ (panel.keyText, row.key);
        EXPECT_EQ (panel.bpmText, row.bpm);
        EXPECT_EQ (panel.lengthText, row.length);
        EXPECT_EQ (panel.moodText, row.mood);
    }
}

// One status-line row: the capture state passed to showSnapshot, the failure detail, the busy
// flag, and the text and colour expected.
struct StatusCase
{
    const char* name;
    int capture;
    const char* detail;
    bool busy;
    const char* text;
    juce::Colour colour;
};

// The armed row carries a failure detail but shows the capture text, so capture wins. A failure is
// prefixed "!  " in the error colour. Only when idle is the first analysis warning added after "
// /  ".
TEST (EditorRefresh, TheStatusLineGivesCaptureFirstThenTheFailureThenTheStatusWithItsWarning)
{
    // clang-format off
    const StatusCase cases[] = {
        { "armed", 1, "Some failure.", false,
          "Capture armed - waiting for host audio/MIDI block. Press Stop to disarm.", palette::accent },
        { "recording", 2, "", false, "Capturing routed input - press STOP CAPTURE to analyze (30s limit).",
          palette::accent },
        { "collecting", 5, "", true, "Capturing routed input - press STOP CAPTURE to analyze (30s limit).",
          palette::accent },
        { "a failure", 0, "Source limit is 16 files.", false, "!  Source limit is 16 files.", palette::error },
        { "the status and the first warning", 0, "", false,
          "Source analyzed. Check centre and BPM, then Generate.  /  Mood tags are estimates.", palette::textDim },
        { "busy: no warning", 0, "", true, "Working...", palette::textDim },
    };
    // clang-format on

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        auto snapshot =
            snapshotOf (fixture.processor, oneHostTimedAudioSource(), row.busy ? "Working..." : importedStatus);
        snapshot.detail = row.detail;
        snapshot.busy = row.busy;
        editor.showSnapshot (snapshot, row.capture);
        EXPECT_EQ (statusText (editor), row.text);
        EXPECT_EQ (statusColour (editor), row.colour);
    }
}

struct EnabledCase
{
    const char* name;
    std::function<SessionSnapshot (QuorelleProcessor&)> snapshot;
    int capture;
    // GENERATE, VARIATE, NEW IDEA, EXPORT MIDI, CHOOSE FILES, CAPTURE, UNDO, source play, ENSEMBLE, V1 vary,
    // V1 drag, the first pill.
    std::array<bool, 12> enabled;
    bool cancelVisible;
};

// Each row shows a snapshot, then refreshes, and checks twelve controls' enabled states, the
// Cancel button's visibility and the source panel's busy flag.
TEST (EditorRefresh, EnabledStatesFollowTheSnapshotAndTheCapture)
{
    // Returns a factory, so each row builds its result only when it runs, against the fixture's
    // processor.
    const auto withResult = [] (int voices, bool locked)
    { return [voices, locked] (QuorelleProcessor& p) { return snapshotOf (p, resultOf (voices, locked)); }; };
    // clang-format off
    const EnabledCase cases[] = {
        { "nothing loaded", [] (QuorelleProcessor& p) { return snapshotOf (p, {}); }, 0,
          { false, false, false, false, true, true, false, false, false, false, false, true }, false },
        { "an audio source", [] (QuorelleProcessor& p) { return snapshotOf (p, oneHostTimedAudioSource()); }, 0,
          { true, false, false, false, true, true, false, true, false, false, false, true }, false },
        { "a result", withResult (2, false), 0,
          { true, true, true, true, true, true, false, false, true, true, true, true }, false },
        { "every role of three locked", withResult (3, true), 0,
          { false, false, false, true, true, true, false, false, true, false, true, true }, false },
        { "two locked roles while three are asked for", withResult (2, true), 0,
          { true, false, false, true, true, true, false, false, true, false, true, true }, false },
        { "sources missing",
          [] (QuorelleProcessor& p)
          {
              auto state = resultOf (2, false);
              state.sourcesAvailable = false;
              return snapshotOf (p, std::move (state));
          },
          0, { false, false, false, true, true, true, false, false, true, false, true, true }, false },
        { "a tempo conflict",
          [] (QuorelleProcessor& p)
          {
              auto state = resultOf (2, false);
              state.analysis.tempoConflict = true;
              return snapshotOf (p, std::move (state));
          },
          0, { false, true, true, true, true, true, false, false, true, true, true, true }, false },
        { "busy with history",
          [] (QuorelleProcessor& p)
          {
              auto snapshot = snapshotOf (p, resultOf (2, false), "Working...");
              snapshot.busy = true;
              snapshot.canUndo = true;
              return snapshot;
          },
          0, { false, false, false, false, false, false, false, false, false, false, false, false }, true },
        { "idle with history",
          [] (QuorelleProcessor& p)
          {
              auto snapshot = snapshotOf (p, resultOf (2, false));
              snapshot.canUndo = true;
              return snapshot;
          },
          0, { true, true, true, true, true, true, true, false, true, true, true, true }, false },
        { "a capture recording", withResult (2, false), 2,
          { false, false, false, false, false, true, false, false, false, false, false, false }, false },
    };
    // clang-format on
    const char* const names[] = {
        "generateButton",          "variateButton", "newIdeaButton",    "exportButton",   "chooseButton",
        "captureButton",           "undoButton",    "sourcePlayButton", "ensembleButton", "roleCards[0].varyButton",
        "roleCards[0].dragButton", "modePills[0]"
    };

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    // The voice-count choice is set to index 2; the row names treat that as three voices asked
    // for, so two locked roles still leave GENERATE enabled.
    setChoice (fixture.processor, "generate.voice_count", 2);
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // The capture state as the audio thread would leave it, so that the
        // refresh after the rebuild finds nothing new: the ENSEMBLE button
        // follows the snapshot on every refresh.
        fixture.processor.captureState.store (static_cast<CaptureState> (row.capture));
        editor.showSnapshot (row.snapshot (fixture.processor), row.capture);
        editor.refresh();
        for (std::size_t i = 0; i < row.enabled.size(); ++i)
            EXPECT_EQ (editor.findControl (names[i])->isEnabled(), row.enabled[i]) << names[i];
        EXPECT_EQ (editor.findControl ("cancelButton")->isVisible(), row.cancelVisible);
        // The source panel counts as busy while a capture runs or while Cancel is offered.
        EXPECT_EQ (control<ui::SourcePanel> (editor, "sourcePanel").busy, row.capture != 0 || row.cancelVisible);
    }
    fixture.processor.captureState.store (CaptureState::Idle);
}

TEST (EditorRefresh, CardsShowTheirRolesOrTheirDefaults)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    // Choice index 1 asks for two outputs, which is why lane 2 below is active while lane 3 is
    // not.
    setChoice (fixture.processor, "generate.voice_count", 1);
    auto state = resultOf (1, false);
    state.composition.roles[0].name = "Harmonic core";
    state.composition.roles[0].description = "Foundation pulse.";
    state.composition.roles[0].locked = true;
    state.composition.roles[0].muted = true;
    editor.showSnapshot (snapshotOf (fixture.processor, state), 0);

    const auto text = [&editor] (const char* name) { return control<juce::Label> (editor, name).getText(); };
    EXPECT_EQ (text ("roleCards[0].nameLabel"), "V1  Harmonic core");
    EXPECT_EQ (text ("roleCards[0].badgeLabel"), "LOCKED");
    EXPECT_EQ (text ("roleCards[0].descriptionLabel"), "Foundation pulse.");
    // Cards beyond the result's single role show default names, badges and descriptions.
    EXPECT_EQ (text ("roleCards[1].nameLabel"), "V2  Complementary Part 2");
    EXPECT_EQ (text ("roleCards[1].badgeLabel"), "SUPPORT");
    EXPECT_EQ (text ("roleCards[2].descriptionLabel"),
               "Expressive accents adding highlights and upper harmonic colour.");
    EXPECT_TRUE (button (editor, "roleCards[0].lockButton").getToggleState());
    EXPECT_TRUE (button (editor, "roleCards[0].muteButton").getToggleState());
    EXPECT_FALSE (button (editor, "roleCards[0].soloButton").getToggleState());
    EXPECT_FALSE (button (editor, "roleCards[0].varyButton").isEnabled()); // locked
    EXPECT_TRUE (button (editor, "roleCards[0].playButton").isEnabled());
    // Only role 0 has notes in a one-voice result, so only its play button is enabled.
    EXPECT_FALSE (button (editor, "roleCards[1].playButton").isEnabled());

    // Lane 2 lies within the two outputs asked for, lane 3 does not.
    EXPECT_TRUE (control<ui::MidiLane> (editor, "roleCards[0].lane").active);
    EXPECT_EQ (control<ui::MidiLane> (editor, "roleCards[0].lane").notes.size(), 1u);
    EXPECT_TRUE (control<ui::MidiLane> (editor, "roleCards[1].lane").active);
    EXPECT_FALSE (control<ui::MidiLane> (editor, "roleCards[2].lane").active);
    // MIDI sources: no cell grid.
    EXPECT_EQ (control<ui::EnsembleOverview> (editor, "overview").gridTicks, 0);
    EXPECT_EQ (control<ui::EnsembleOverview> (editor, "overview").voiceCount, 1);
}

TEST (EditorRefresh, AudioOnlyResultsDrawTheCellsOfTheirFeel)
{
    struct GridCase
    {
        bool audioOnly;
        int feel;
        std::int64_t period;
        std::int64_t grid;
    };
    // Non-audio sources draw no grid at all. TripletHalftime and Euclidean use a fixed cell (320
    // and 240) whatever the period, while FollowSource uses the plan's rhythm period.
    const GridCase cases[] = {
        { false, RhythmFeel::TripletHalftime, 320, 0 }, { true, RhythmFeel::TripletHalftime, 240, 320 },
        { true, RhythmFeel::FollowSource, 320, 320 },   { true, RhythmFeel::FollowSource, 240, 240 },
        { true, RhythmFeel::Euclidean, 320, 240 },
    };
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    for (const auto& row : cases)
    {
        auto state = resultOf (2, false);
        state.analysis.audioOnly = row.audioOnly;
        state.composition.plan.rhythmFeel = row.feel;
        state.composition.plan.rhythmPeriod = row.period;
        editor.showSnapshot (snapshotOf (fixture.processor, state), 0);
        EXPECT_EQ (control<ui::EnsembleOverview> (editor, "overview").gridTicks, row.grid) << row.feel;
        // The overview and each lane get the same cell size.
        EXPECT_EQ (control<ui::MidiLane> (editor, "roleCards[1].lane").gridTicks, row.grid) << row.feel;
    }
}

// A result composed through the controller from the loop and pulse fixtures.
struct ComposedEditor
{
    explicit ComposedEditor (int voices)
    {
        importLoopAndPulse (fixture.processor, files);
        composeRoles (fixture.processor, voices);
        editor.refresh();
    }

    // Runs the click's command to its commit and shows it.
    void clickAndCommit (const juce::String& name)
    {
        const auto before = fixture.processor.controller.currentRevision();
        // An ASSERT here returns only from this helper; the caller's later checks then report the
        // failure.
        ASSERT_TRUE (click (editor, name)) << name;
        waitForCommit (fixture.processor, before);
        editor.refresh();
    }

    ScratchFolder files;
    EditorFixture fixture;
    QuorelleEditor& editor = *fixture.editor;
};

TEST (EditorRefresh, LockingEveryRoleStopsTheCompositionCommandsUntilOneIsFree)
{
    ComposedEditor composed (3);
    auto& editor = composed.editor;
    // cardControlName (r, "lockButton") yields names like "roleCards[2].lockButton", and each lock
    // is committed before the next one is clicked.
    for (int r = 0; r < 3; ++r)
        composed.clickAndCommit (ui::cardControlName (r, "lockButton"));
    // Only the status up to and including the first period is compared.
    EXPECT_EQ (statusText (editor).upToFirstOccurrenceOf (".", true, false), "Role lock updated.");
    for (const auto* name : { "generateButton", "variateButton", "newIdeaButton" })
        EXPECT_FALSE (editor.findControl (name)->isEnabled()) << name;
    EXPECT_EQ (control<juce::Label> (editor, "roleCards[2].badgeLabel").getText(), "LOCKED");

    // Unlocking one role is enough to enable the composition commands again.
    composed.clickAndCommit ("roleCards[1].lockButton");
    for (const auto* name : { "generateButton", "variateButton", "newIdeaButton" })
        EXPECT_TRUE (editor.findControl (name)->isEnabled()) << name;
    EXPECT_EQ (control<juce::Label> (editor, "roleCards[1].badgeLabel").getText(), "SUPPORT");
}

// One settings row: how to change a setting, and whether the change should bring up the hint.
struct SettingChange
{
    const char* name;
    std::function<void (QuorelleEditor&, QuorelleProcessor&)> change;
    bool hint;
};

TEST (EditorRefresh, ChangedSettingsAfterAResultShowTheHintOnTheNextTick)
{
    // Moves the slider by a delta from its current value, with a synchronous notification so the
    // editor's handler runs at once.
    const auto slider = [] (const char* name, double by)
    {
        return [name, by] (QuorelleEditor& editor, QuorelleProcessor&)
        {
            auto& s = control<juce::Slider> (editor, name);
            s.setValue (s.getValue() + by, juce::sendNotificationSync);
        };
    };
    const auto clicked = [] (const char* name)
    { return [name] (QuorelleEditor& editor, QuorelleProcessor&) { click (editor, name); }; };
    const SettingChange cases[] = {
        { "a mode pill", clicked ("modePills[2]"), true },
        { "a voices pill", clicked ("voicePills[2]"), true },
        { "a logic pill", clicked ("logicPills[3]"), true },
        { "a mood pill", clicked ("moodPills[4]"), true },
        { "the mood blend", slider ("moodBlendSlider", -0.2), true },
        { "tension", slider ("tensionSlider", 0.1), true },
        { "motion", slider ("motionSlider", -0.1), true },
        { "density", slider ("macroSliders[1]", 0.1), true },
        { "groove", slider ("macroSliders[2]", -0.1), true },
        { "the feel",
          [] (QuorelleEditor& editor, QuorelleProcessor&)
          { control<juce::ComboBox> (editor, "feelBox").setSelectedId (5, juce::sendNotificationSync); },
          true },
        { "the scale",
          [] (QuorelleEditor& editor, QuorelleProcessor&)
          { control<juce::ComboBox> (editor, "scaleBox").setSelectedId (3, juce::sendNotificationSync); },
          true },
        { "an expression lane", [] (QuorelleEditor&, QuorelleProcessor& p) { p.settings.expression[1] = true; }, true },
        { "a channel", [] (QuorelleEditor&, QuorelleProcessor& p) { p.settings.channel[2] = 9; }, true },
        { "tension by less than a percent", slider ("tensionSlider", 0.008), false },
        { "deviation", slider ("macroSliders[0]", 0.3), false },
        { "keep identity", clicked ("identityToggle"), false },
        { "a variation dimension",
          [] (QuorelleEditor&, QuorelleProcessor& p) { p.settings.dimension[3] = ! p.settings.dimension[3]; }, false },
        { "the preview level", slider ("macroSliders[3]", -0.2), false },
    };

    ComposedEditor composed (1);
    auto& editor = composed.editor;
    auto& processor = composed.fixture.processor;
    // The committed snapshot is kept so that it can be shown again; that clears the hint before
    // the next row.
    const auto stored = processor.controller.snapshot();
    // All parameters and options are recorded before the first change, so each row starts from the
    // same settings.
    KeptSettings kept (processor);
    const auto committedStatus = statusText (editor);
    ASSERT_TRUE (committedStatus.startsWith ("Joint composition ready."));
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        row.change (editor, processor);
        editor.refresh();
        EXPECT_EQ (statusText (editor), row.hint ? juce::String (settingsHint) : committedStatus);

        // Back to the shown settings: the hint stays until something new is shown.
        kept.restore();
        editor.refresh();
        EXPECT_EQ (statusText (editor), row.hint ? juce::String (settingsHint) : committedStatus);
        // Showing a snapshot counts as showing something new, so the hint goes away even though
        // the revision is unchanged.
        editor.showSnapshot (stored, 0);
        editor.refresh();
        EXPECT_EQ (statusText (editor), committedStatus);
    }
}

TEST (EditorRefresh, TheHintReplacesNeitherAFailureNorTheCaptureText)
{
    ComposedEditor composed (1);
    auto& editor = composed.editor;
    auto& processor = composed.fixture.processor;

    // Locking a role the result does not have fails and keeps the result.
    const auto before = processor.controller.currentRevision();
    // A one-voice result has no role 2, so this lock fails. waitForIdle is used because the
    // failure still publishes a revision.
    processor.controller.toggleLock (2);
    waitForIdle (processor, before);
    editor.refresh();
    const auto failure = statusText (editor);
    ASSERT_TRUE (failure.startsWith ("!  ")) << failure;

    // A mode change would normally bring up the hint, but here the failure text stays, in the
    // error colour.
    ASSERT_TRUE (click (editor, "modePills[3]"));
    editor.refresh();
    EXPECT_EQ (statusText (editor), failure);
    EXPECT_EQ (statusColour (editor), juce::Colour (palette::error));

    // The capture state is stored directly, as the audio thread would store it, with no new
    // revision.
    processor.captureState.store (CaptureState::Armed);
    editor.refresh();
    const auto armed = juce::String ("Capture armed - waiting for host audio/MIDI block. Press Stop to disarm.");
    EXPECT_EQ (statusText (editor), armed);
    EXPECT_EQ (button (editor, "captureButton").getButtonText(), "STOP CAPTURE");
    EXPECT_TRUE (button (editor, "captureButton").getToggleState());
    // A second refresh keeps the armed text, so the capture text does not give way to the older
    // status.
    editor.refresh();
    EXPECT_EQ (statusText (editor), armed);

    // The audio thread's move to Recording shows at once, without a revision.
    processor.captureState.store (CaptureState::Recording);
    editor.refresh();
    EXPECT_EQ (statusText (editor), "Capturing routed input - press STOP CAPTURE to analyze (30s limit).");

    processor.captureState.store (CaptureState::Idle);
    editor.refresh();
    // Once the capture is Idle again, the failure text returns and the button reads CAPTURE.
    EXPECT_EQ (statusText (editor), failure);
    EXPECT_EQ (button (editor, "captureButton").getButtonText(), "CAPTURE");
}

TEST (EditorRefresh, ABusyControllerShowsItsProgressUntilItPublishes)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& controller = fixture.processor.controller;
    // Without its worker the controller stays busy with what is posted: the
    // ticks in between are what a long analysis shows.
    controller.stop();
    // The path does not exist, but with the worker stopped the import is never processed, so the
    // controller stays busy.
    controller.importFiles ({ "/nowhere/Loop.mid" }, 0.0, false);
    editor.refresh();
    EXPECT_EQ (statusText (editor), "Working...");
    EXPECT_TRUE (editor.findControl ("cancelButton")->isVisible());

    const std::pair<float, const char*> steps[] = {
        { 0.0f, "0%" }, { 0.125f, "12%" }, { 0.375f, "38%" }, { 1.0f, "100%" }
    };
    for (const auto& [progress, text] : steps)
    {
        controller.progress.store (progress);
        editor.refresh();
        EXPECT_EQ (statusText (editor),
                   juce::String ("Analyzing / Composing... ") + text + " - Cancel keeps previous state");
    }

    // Cancelling ends the busy state; the refresh then shows the cancel message and hides Cancel.
    controller.cancel();
    editor.refresh();
    EXPECT_EQ (statusText (editor), "Cancelled. Previous result kept.");
    EXPECT_FALSE (editor.findControl ("cancelButton")->isVisible());
}

TEST (EditorRefresh, PlayheadsFollowThePreviewAndTheSourceAudio)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& exchange = fixture.processor.exchange;
    const auto lanePosition = [&editor] (int r)
    { return control<ui::MidiLane> (editor, ui::cardControlName (r, "lane")).playPosition; };
    auto& overview = control<ui::EnsembleOverview> (editor, "overview");
    auto& panel = control<ui::SourcePanel> (editor, "sourcePanel");

    // A play tick of 3840 within a published length of 15360 gives a position of 0.25. The source
    // position of 0.5 is passed through to the panel as it is.
    exchange.publishedLength.store (15360);
    exchange.playTick.store (3840.0);
    exchange.previewRole.store (-1);
    exchange.sourcePosition.store (0.5f);
    editor.movePlayheads();
    EXPECT_FLOAT_EQ (overview.playPosition, 0.25f);
    for (int r = 0; r < 3; ++r)
        EXPECT_FLOAT_EQ (lanePosition (r), 0.25f);
    EXPECT_FLOAT_EQ (panel.playPosition, 0.5f);

    // While role 1 previews alone, only its lane keeps the playhead; the other lanes show -1.
    exchange.previewRole.store (1);
    editor.movePlayheads();
    EXPECT_FLOAT_EQ (lanePosition (0), -1.0f);
    EXPECT_FLOAT_EQ (lanePosition (1), 0.25f);
    EXPECT_FLOAT_EQ (lanePosition (2), -1.0f);

    // A negative tick or source position means nothing is playing, so every playhead goes to -1.
    exchange.playTick.store (-1.0);
    exchange.sourcePosition.store (-1.0f);
    editor.movePlayheads();
    EXPECT_FLOAT_EQ (overview.playPosition, -1.0f);
    EXPECT_FLOAT_EQ (lanePosition (1), -1.0f);
    EXPECT_FLOAT_EQ (panel.playPosition, -1.0f);

    // Nothing published: no playhead even while the preview clock runs.
    exchange.publishedLength.store (0);
    exchange.playTick.store (100.0);
    editor.movePlayheads();
    EXPECT_FLOAT_EQ (overview.playPosition, -1.0f);
}

// A host may open the window over a result before it has run one audio block:
// nothing plays yet, so no playhead shows.
TEST (EditorRefresh, NoPlayheadShowsBeforeTheFirstAudioBlock)
{
    ScratchFolder files;
    EditorFixture fixture;
    importLoopAndPulse (fixture.processor, files);
    composeRoles (fixture.processor, 2);
    auto& editor = *fixture.editor;
    editor.refresh();
    // This proves that a result was published, so the -1 positions below come from no audio block
    // having run, not from an empty length.
    ASSERT_GT (fixture.processor.exchange.publishedLength.load(), 0);
    editor.movePlayheads();
    EXPECT_FLOAT_EQ (control<ui::EnsembleOverview> (editor, "overview").playPosition, -1.0f);
    EXPECT_FLOAT_EQ (control<ui::SourcePanel> (editor, "sourcePanel").playPosition, -1.0f);
    for (int r = 0; r < 3; ++r)
        EXPECT_FLOAT_EQ (control<ui::MidiLane> (editor, ui::cardControlName (r, "lane")).playPosition, -1.0f);
}

// One info-box row: the control whose centre is pointed at, whether a modifier is held, and the
// box's expected bounds.
struct InfoCase
{
    const char* control;
    bool held;
    juce::Rectangle<int> bounds; // empty: the box stays hidden
};

TEST (EditorRefresh, TheInfoBoxShowsTheTooltipUnderTheMouseWhileAModifierIsHeld)
{
    // clang-format off
    const InfoCase cases[] = {
        { "generateButton", true, { 750, 247, 410, 68 } }, // centre 1024, 225: held left of 750
        { "generateButton", false, {} },
        { "modePills[0]", true, { 14, 250, 410, 68 } },
        { "helpButton", true, { 750, 62, 410, 68 } },
        { "exportButton", true, { 750, 710, 410, 68 } },
        { "statusLabel", true, {} }, // takes no clicks and has no tooltip
    };
    // clang-format on

    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& box = infoBox (editor);
    for (const auto& row : cases)
    {
        SCOPED_TRACE (juce::String (row.control) + (row.held ? " held" : " not held"));
        auto* target = editor.findControl (row.control);
        // The box is placed from the pointer position, here the centre of the target's bounds.
        editor.showControlInfo (row.held, target->getBounds().getCentre());
        EXPECT_EQ (box.isVisible(), ! row.bounds.isEmpty());
        if (row.bounds.isEmpty())
            continue;
        EXPECT_EQ (box.getBounds(), row.bounds);
        // The box shows exactly the tooltip of the control under the pointer.
        EXPECT_EQ (box.getText(), dynamic_cast<juce::TooltipClient*> (target)->getTooltip());
    }

    // The box itself is never what lies under the mouse: inside it, the scale
    // box below answers.
    editor.showControlInfo (true, editor.findControl ("generateButton")->getBounds().getCentre());
    auto* scale = editor.findControl ("scaleBox");
    ASSERT_TRUE (box.getBounds().contains (scale->getBounds().getCentre()));
    editor.showControlInfo (true, scale->getBounds().getCentre());
    EXPECT_EQ (box.getText(), dynamic_cast<juce::TooltipClient*> (scale)->getTooltip());
    // Empty canvas: nothing to explain.
    editor.showControlInfo (true, { 3, 3 });
    EXPECT_FALSE (box.isVisible());
}

} // namespace
} // namespace quorelle::test
