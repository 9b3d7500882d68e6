// The 24 Hz poll: the editor is never called by the controller or the audio
// thread; it reads the processor's atomics every tick and takes a snapshot of
// the session only when the controller published a new revision.

#include "ui/editor/QuorelleEditor.h"

#include "ui/theme/ButtonIcons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/UiFont.h"

#include "engine/Engine.h"

#include <cmath>

namespace
{

namespace palette = quorelle::ui::palette;

// Capture states after the int cast in currentCaptureState. showStatus treats any value other than
// these two as capturing.
constexpr int captureIdle = 0;
constexpr int captureArmed = 1;

// The control-info box: below and left of the mouse, held inside the canvas.
constexpr int infoBoxLeftOfMouse = 160;
// The info box's left edge is the mouse x minus 160 and its top is the mouse y plus 22, each
// clamped to these bounds. The maxima keep the 410 x 68 box inside the canvas: 750 + 410 = 1160
// and 710 + 68 = 778.
constexpr int infoBoxBelowMouse = 22;
constexpr int infoBoxMinX = 14;
constexpr int infoBoxMaxX = 750;
constexpr int infoBoxMinY = 62;
constexpr int infoBoxMaxY = 710;
constexpr int infoBoxWidth = 410;
constexpr int infoBoxHeight = 68;

// Shown by showSettingsHint when current settings would compose something else than the shown
// result.
const char* const settingsUpdatedText = "Settings updated - click GENERATE to apply. Existing MIDI stays ready.";

// The mood tag with the highest score; the earlier one in the list on a tie.
// `moods` is not empty.
const quorelle::MoodTag& strongestMood (const std::vector<quorelle::MoodTag>& moods)
{
    // Only a strictly higher score replaces the current pick. With scores 0.4, 0.7, 0.7 the second
    // tag wins.
    const auto* strongest = &moods.front();
    for (const auto& mood : moods)
        if (mood.score > strongest->score)
            strongest = &mood;
    return *strongest;
}

// Whether the settings of the moment would compose something other than the
// shown result. Deviation, identity, the variation dimensions and the loop flag
// only shape a variation of it, so they take no part; the three continuous
// settings are compared with a tolerance, as their controls move in steps.
bool settingsDiffer (const quorelle::Intent& now, const quorelle::Intent& shownIntent)
{
    constexpr float tolerance = 0.01f;
    // A change of exactly 0.01 still counts as unmoved.
    const auto moved = [tolerance] (float a, float b) { return std::abs (a - b) > tolerance; };
    return now.mode != shownIntent.mode || now.voices != shownIntent.voices || now.mood != shownIntent.mood ||
           now.density != shownIntent.density || now.groove != shownIntent.groove || now.scale != shownIntent.scale ||
           now.ensembleLogic != shownIntent.ensembleLogic || now.rhythmFeel != shownIntent.rhythmFeel ||
           now.expression != shownIntent.expression || now.channels != shownIntent.channels ||
           moved (now.tension, shownIntent.tension) || moved (now.motion, shownIntent.motion) ||
           moved (now.moodBlend, shownIntent.moodBlend);
}

const char* const cardBadges[] = { "ANCHOR", "SUPPORT", "ACCENT" };
const char* const cardDescriptions[] = {
    "Main pattern / foundation locking to source groove and harmony.",
    "Interlocking support filling spaces with counter-rhythm & motion.",
    "Expressive accents adding highlights and upper harmonic colour.",
};

// The raw value of a choice parameter is its index as a float, truncated here. An id the tree does
// not know gives index 0.
int choiceIndex (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    const auto* value = parameters.getRawParameterValue (id);
    return value != nullptr ? static_cast<int> (value->load()) : 0;
}

// Fixed decimals with halves away from zero, the same in every locale.
juce::String decimal (double value, int places)
{
    // scale is 10 to the power of places. The number is rounded once at that scale, then split
    // into an integer part and a zero-padded fraction.
    std::int64_t scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    const auto scaled = std::llround (value * static_cast<double> (scale));
    // The sign is added separately, so values between -1 and 0 keep it. With -0.25 at one place,
    // -2.5 rounds to -3 and shows as "-0.3". A value that rounds to 0, such as -0.01, shows as
    // "0.0".
    const auto magnitude = scaled < 0 ? -scaled : scaled;
    auto text = juce::String (magnitude / scale);
    if (places > 0)
        text << "." << juce::String (magnitude % scale).paddedLeft ('0', places);
    return scaled < 0 ? "-" + text : text;
}

} // namespace

// Lock-free: the audio thread and the processor's timer move it on while the
// editor reads.
int QuorelleEditor::currentCaptureState() const
{
    return static_cast<int> (processor.captureState.load());
}

void QuorelleEditor::timerCallback()
{
    // Order within each tick: state and text first, then playheads, then the info box under the
    // mouse.
    refresh();
    movePlayheads();
    const auto modifiers = juce::ModifierKeys::getCurrentModifiers();
    // Control info shows only while Shift or Alt is held. Otherwise the call hides the box.
    showControlInfo (modifiers.isShiftDown() || modifiers.isAltDown(), content.getMouseXYRelative());
}

// A playhead is stored and repainted only when it moved; an unordered
// comparison (a NaN from the audio thread) counts as a move.
void QuorelleEditor::movePlayheads()
{
    auto& exchange = processor.exchange;
    // Relaxed loads: each value is read on its own, with no ordering promised between the
    // position, tick and length.
    const auto sourcePosition = exchange.sourcePosition.load (std::memory_order_relaxed);
    if (! (sourcePosition == sourcePanel.playPosition))
    {
        sourcePanel.playPosition = sourcePosition;
        sourcePanel.repaint();
    }

    const auto tick = exchange.playTick.load (std::memory_order_relaxed);
    const auto length = exchange.publishedLength.load();
    // Tick 480 of a 1920-tick result gives 0.25. A negative tick or a zero length gives -1.
    const auto fraction = tick >= 0.0 && length > 0 ? static_cast<float> (tick / static_cast<double> (length)) : -1.0f;
    if (! (fraction == overview.playPosition))
    {
        overview.playPosition = fraction;
        overview.repaint();
    }
    const auto previewRole = exchange.previewRole.load();
    for (int role = 0; role < 3; ++role)
    {
        auto& lane = roleCards[static_cast<std::size_t> (role)].lane;
        // A negative previewRole puts the same position on every lane. Otherwise only the
        // previewed role's lane gets it, and the others get -1.
        const auto position = previewRole < 0 || previewRole == role ? fraction : -1.0f;
        if (! (position == lane.playPosition))
        {
            lane.playPosition = position;
            lane.repaint();
        }
    }
}

void QuorelleEditor::showControlInfo (bool modifierHeld, juce::Point<int> mouse)
{
    juce::String tip;
    if (modifierHeld)
        if (auto* client = dynamic_cast<juce::TooltipClient*> (content.getComponentAt (mouse)))
            tip = client->getTooltip();
    if (tip.isEmpty())
    {
        // Hides only when shown, so the idle path does no work on most ticks.
        if (infoLabel.isVisible())
            infoLabel.setVisible (false);
        return;
    }
    // A long tooltip wraps onto the box's further lines instead of being
    // squeezed narrower on the first one.
    infoLabel.setMinimumHorizontalScale (1.0f);
    infoLabel.setText (tip, juce::dontSendNotification);
    // With the mouse at (100, 700) the box goes to x = max (14, -60) = 14 and y = min (710, 722) =
    // 710.
    infoLabel.setBounds (juce::jlimit (infoBoxMinX, infoBoxMaxX, mouse.x - infoBoxLeftOfMouse),
                         juce::jlimit (infoBoxMinY, infoBoxMaxY, mouse.y + infoBoxBelowMouse), infoBoxWidth,
                         infoBoxHeight);
    // toFront (false) raises the box without taking keyboard focus.
    infoLabel.toFront (false);
    infoLabel.setVisible (true);
}

void QuorelleEditor::syncPills()
{
    // Lights only the pill whose index equals on. An index outside the row lights none.
    const auto setRow = [] (auto& pills, int on)
    {
        for (std::size_t i = 0; i < pills.size(); ++i)
            pills[i].setToggleState (static_cast<int> (i) == on, juce::dontSendNotification);
    };
    setRow (modePills, choiceIndex (processor.parameters, "generate.mode"));
    setRow (voicePills, choiceIndex (processor.parameters, "generate.voice_count"));
    setRow (moodPills, choiceIndex (processor.parameters, "mood.profile"));
    // Logic follows settings.ensembleLogic rather than a parameter, unlike the other three rows.
    setRow (logicPills, processor.settings.ensembleLogic.load());
}

void QuorelleEditor::refresh()
{
    // These run on every tick, whether or not a new revision exists.
    syncPills();

    const auto capture = currentCaptureState();
    captureButton.setButtonText (capture != captureIdle ? "STOP CAPTURE" : "CAPTURE");
    captureButton.setToggleState (capture != captureIdle, juce::dontSendNotification);

    updatePreviewButtons();
    ensembleButton.setEnabled (shown.state->hasResult && ! shown.busy && capture == captureIdle);
    sourcePlayButton.setToggleState (processor.exchange.sourcePlaying.load(), juce::dontSendNotification);

    auto& options = processor.settings;
    // Set only on a mismatch, and without notification, so following the setting never calls
    // scaleChanged or feelChanged.
    if (scaleBox.getSelectedId() != options.scaleChoice.load() + 1)
        scaleBox.setSelectedId (options.scaleChoice.load() + 1, juce::dontSendNotification);
    if (feelBox.getSelectedId() != options.rhythmFeel.load() + 1)
        feelBox.setSelectedId (options.rhythmFeel.load() + 1, juce::dontSendNotification);
    const auto follow = [] (juce::Slider& slider, float setting)
    {
        // A slider within 0.005 of its setting is left where it is.
        if (std::abs (slider.getValue() - setting) > 0.005)
            slider.setValue (setting, juce::dontSendNotification);
    };
    follow (tensionSlider, options.tensionBias.load());
    follow (motionSlider, options.motionBias.load());
    follow (moodBlendSlider, options.moodBlend.load());

    const auto revision = static_cast<std::int64_t> (processor.controller.currentRevision());
    // Without a new revision or capture change, only the status line is touched. While busy it
    // shows progress, so 0.423 shows as 42%. When idle with a result and no error detail, it may
    // show the settings hint.
    if (revision == lastRevision && capture == lastCaptureState)
    {
        if (shown.busy)
            statusLabel.setText ("Analyzing / Composing... " +
                                     juce::String (juce::roundToInt (processor.controller.progress.load() * 100.0f)) +
                                     "% - Cancel keeps previous state",
                                 juce::dontSendNotification);
        else if (shown.state->hasResult && shown.detail.isEmpty() && capture == captureIdle)
            showSettingsHint();
        return;
    }

    // A snapshot is taken only here, when the revision or the capture state changed since the last
    // one shown.
    showSnapshot (processor.controller.snapshot(), capture);
}

void QuorelleEditor::showSnapshot (quorelle::SessionSnapshot snapshot, int capture)
{
    auto& options = processor.settings;
    shown = std::move (snapshot);
    // Stored so the next tick's comparison in refresh skips until the controller publishes again.
    lastRevision = static_cast<std::int64_t> (shown.revision);
    lastCaptureState = capture;

    for (std::size_t i = 0; i < dimensionToggles.size(); ++i)
        dimensionToggles[i].setToggleState (options.dimension[i].load(), juce::dontSendNotification);
    // The drawer follows settings.advanced, and resized lays the window out again for the changed
    // state.
    if (options.advanced.load() != advancedOpen)
    {
        advancedOpen = options.advanced.load();
        drawer.setVisible (advancedOpen);
        advancedButton.setToggleState (advancedOpen, juce::dontSendNotification);
        resized();
    }

    showEnabledStates (capture);
    showSources();
    showStatus (capture);
    showDrawerFields();
    showComposition();
    // The workspace gets the snapshot only once it has been created.
    if (workspace != nullptr)
        handSnapshotToWorkspace();
    content.repaint();
    repaint();
}

// The hint stays until the next published change, even when the settings are
// moved back: only a rebuild rewrites the status line. A failure's message and
// the capture instructions are not replaced by it.
void QuorelleEditor::showSettingsHint()
{
    quorelle::Intent current;
    // Fills current with the intent the settings would compose now, for comparison with the shown
    // result's intent.
    processor.readIntent (current);
    if (settingsDiffer (current, shown.state->intent))
        statusLabel.setText (settingsUpdatedText, juce::dontSendNotification);
}

void QuorelleEditor::showEnabledStates (int capture)
{
    const auto& state = *shown.state;
    // Idle means not composing and no capture armed or running.
    const bool idle = ! shown.busy && capture == captureIdle;
    const bool result = state.hasResult;
    const auto& composition = state.composition;
    // Starts at hasResult, so without a result nothing counts as all locked. With a result, it
    // stays true only if every role up to voiceCount, capped at roleCount, is locked.
    bool allLocked = result;
    for (int role = 0; role < composition.voiceCount && role < quorelle::roleCount; ++role)
        allLocked = allLocked && composition.roles[static_cast<std::size_t> (role)].locked;
    const bool available = state.sourcesAvailable;
    bool audioPreview = false;
    for (const auto& source : state.sources)
        audioPreview = audioPreview || (source.kind == "Audio" && ! source.previewSamples.empty());

    sourcePlayButton.setEnabled (idle && audioPreview);
    cancelButton.setVisible (shown.busy);
    chooseButton.setEnabled (idle);
    // Only busy disables capture, so a running capture can still be stopped with the same button.
    captureButton.setEnabled (! shown.busy);
    for (auto* button : { &exportButton, static_cast<juce::TextButton*> (&dragAllButton), &exportPartsButton })
        button->setEnabled (idle && result);
    variateButton.setEnabled (idle && result && ! allLocked && available);
    newIdeaButton.setEnabled (idle && result && ! allLocked && available);
    for (auto* button : { &workspaceButton, &detailsButton, &applyButton })
        button->setEnabled (idle);
    for (auto& pill : modePills)
        pill.setEnabled (idle);
    for (auto& pill : voicePills)
        pill.setEnabled (idle);
    for (auto& pill : logicPills)
        pill.setEnabled (idle);
    for (auto& pill : moodPills)
        pill.setEnabled (idle);
    // Choice index 0 means one voice.
    const auto requestedVoices = choiceIndex (processor.parameters, "generate.voice_count") + 1;
    // All-locked blocks generating only when the locked parts already cover the requested count.
    // Two locked voices with 3 requested still allow it; with 2 requested they do not.
    generateButton.setEnabled (idle && ! state.sources.empty() && available && ! state.analysis.tempoConflict &&
                               ! (allLocked && composition.voiceCount >= requestedVoices));
    undoButton.setEnabled (idle && shown.canUndo);
    redoButton.setEnabled (idle && shown.canRedo);
    sourcePanel.busy = shown.busy || capture != captureIdle;
}

void QuorelleEditor::showSources()
{
    const auto& state = *shown.state;
    const auto& analysis = state.analysis;
    auto& panel = sourcePanel;
    if (state.sources.empty())
    {
        panel.hasSource = false;
        panel.hasAudio = false;
        // With no source, the waveform is cleared and every field shows its placeholder.
        std::fill (std::begin (panel.waveform), std::end (panel.waveform), 0.0f);
        panel.headline = "DROP AUDIO / MIDI / STEMS";
        panel.infoLine = "WAV / AIFF / FLAC / OGG / OPUS / MP3 / M4A / AAC / WMA / MP4 / MIDI";
        panel.keyText = "Key: --";
        panel.bpmText = "BPM: --";
        panel.lengthText = "Length: --";
        panel.moodText = "Mood: Follow Source";
        panel.repaint();
        return;
    }

    panel.hasSource = true;
    panel.hasAudio = false;
    for (const auto& source : state.sources)
        panel.hasAudio = panel.hasAudio || (source.kind == "Audio" && ! source.previewSamples.empty());
    std::copy (analysis.overview.begin(), analysis.overview.end(), std::begin (panel.waveform));
    // A single source is named. Several show their count, for example "3 ALIGNED SOURCES".
    panel.headline = state.sources.size() == 1 ? state.sources.front().name
                                               : juce::String (state.sources.size()) + " ALIGNED SOURCES";
    juce::StringArray names;
    for (const auto& source : state.sources)
        names.add (source.name);
    panel.infoLine =
        names.joinIntoString ("  /  ") + (analysis.audioOnly ? "   [HPSS Audio DNA]" : "   [Exact MIDI DNA]");

    auto key = quorelle::pitchClassName (analysis.tonic);
    if (analysis.mode > 0)
        key << " " << quorelle::scaleName (analysis.mode);
    // Below 0.6 confidence the key reads "Uncertain", but the percentage stays, as in "Key:
    // Uncertain (45%)".
    if (analysis.tonicConfidence < 0.6)
        key = "Uncertain";
    panel.keyText = "Key: " + key + " (" + juce::String (juce::roundToInt (analysis.tonicConfidence * 100.0)) + "%)";

    juce::String bpmSuffix;
    // The host suffix takes precedence over the "?" of a low BPM confidence.
    if (analysis.audioOnly && state.tempoOverride == 0.0 && state.sources.front().hostTempo > 0.0)
        bpmSuffix = " (Host)";
    else if (analysis.bpmConfidence < 0.6)
        bpmSuffix = "?";
    panel.bpmText = "BPM: " + decimal (analysis.bpm, 1) + bpmSuffix;

    auto bars = static_cast<int> (analysis.bars.size());
    juce::String extra;
    if (! analysis.bars.empty())
    {
        const auto& last = analysis.bars.back();
        const auto span = last.end - last.start;
        // A last bar shorter than a full bar is counted as beats instead. With 8 bars, 960 ticks
        // per beat, 4 beats and a last span of 1440, this shows "7 bars + 1.50 beats".
        if (span < last.ticksPerBeat * last.beats)
        {
            --bars;
            extra =
                " + " + decimal (static_cast<double> (span) / static_cast<double> (last.ticksPerBeat), 2) + " beats";
        }
    }
    panel.lengthText = "Length: " + juce::String (bars) + " bars" + extra + " (" +
                       juce::String (analysis.meterNumerator) + "/" + juce::String (analysis.meterDenominator) + ")";
    panel.moodText =
        analysis.moods.empty() ? juce::String ("Mood: Follow Source") : "Mood: " + strongestMood (analysis.moods).tag;
    panel.repaint();
}

void QuorelleEditor::showStatus (int capture)
{
    const auto& analysis = shown.state->analysis;
    juce::String line;
    auto tone = juce::Colour (palette::textDim);
    // Priority: armed, then capturing, then the error detail. Otherwise the controller's status is
    // shown, with the first warning added only when not busy.
    if (capture == captureArmed)
    {
        tone = juce::Colour (palette::accent);
        line = "Capture armed - waiting for host audio/MIDI block. Press Stop to disarm.";
    }
    else if (capture != captureIdle)
    {
        tone = juce::Colour (palette::accent);
        line = "Capturing routed input - press STOP CAPTURE to analyze (30s limit).";
    }
    else if (shown.detail.isNotEmpty())
    {
        tone = juce::Colour (palette::error);
        line = "!  " + shown.detail;
    }
    else
    {
        line = shown.status;
        if (! shown.busy && ! analysis.warnings.isEmpty())
            line << "  /  " << analysis.warnings[0];
    }
    statusLabel.setColour (juce::Label::textColourId, tone);
    statusLabel.setText (line, juce::dontSendNotification);
}

// A field the user is typing in keeps its text; the centre box always follows.
void QuorelleEditor::showDrawerFields()
{
    const auto& state = *shown.state;
    // hasKeyboardFocus (true) also counts focus in the editor's children.
    if (! bpmEditor.hasKeyboardFocus (true))
        bpmEditor.setText (decimal (state.tempoOverride, 1), false);
    if (! seedEditor.hasKeyboardFocus (true))
        seedEditor.setText (juce::String (state.seed), false);
    if (! offsetsEditor.hasKeyboardFocus (true))
    {
        juce::StringArray offsets;
        for (const auto& source : state.sources)
            offsets.add (decimal (static_cast<double> (source.offset) / 960.0, 3));
        offsetsEditor.setText (offsets.isEmpty() ? juce::String ("0") : offsets.joinIntoString (", "), false);
    }
    // tonicOverride + 2 matches the centre box ids, so -1 selects "Auto centre".
    centreBox.setSelectedId (state.tonicOverride + 2, juce::dontSendNotification);
}

void QuorelleEditor::showComposition()
{
    const auto& state = *shown.state;
    const auto& composition = state.composition;
    const bool result = state.hasResult;
    const auto voices = result ? composition.voiceCount : 0;

    std::int64_t grid = 0;
    // The lanes' grid is 320 ticks for triplet/halftime, or for Follow Source with a 320-tick
    // rhythm period, and 240 otherwise. It is set only for audio-only results; otherwise it is 0.
    if (result && state.analysis.audioOnly)
        grid = composition.plan.rhythmFeel == quorelle::RhythmFeel::TripletHalftime ||
                       (composition.plan.rhythmFeel == quorelle::RhythmFeel::FollowSource &&
                        composition.plan.rhythmPeriod == 320)
                   ? 320
                   : 240;

    overview.voiceCount = voices;
    overview.lengthTicks = result ? composition.length : 0;
    overview.bars = &state.analysis.bars;
    overview.gridTicks = grid;
    overview.phraseStarts = result ? composition.plan.phrases : std::vector<std::int64_t>();
    // Roles at or beyond the voice count get empty note lists, so stale notes are not drawn.
    for (int role = 0; role < 3; ++role)
        overview.roleNotes[static_cast<std::size_t> (role)] =
            role < voices ? composition.roles[static_cast<std::size_t> (role)].notes : std::vector<quorelle::Note>();
    overview.repaint();

    // Uses the capture state stored by showSnapshot just before this call.
    const bool idle = ! shown.busy && lastCaptureState == captureIdle;
    const auto requested = choiceIndex (processor.parameters, "generate.voice_count") + 1;
    for (int r = 0; r < 3; ++r)
    {
        auto& card = roleCards[static_cast<std::size_t> (r)];
        const bool has = result && r < composition.voiceCount;
        const auto& role = composition.roles[static_cast<std::size_t> (r)];
        card.nameLabel.setText ("V" + juce::String (r + 1) + "  " +
                                    (has ? role.name : "Complementary Part " + juce::String (r + 1)),
                                juce::dontSendNotification);
        card.badgeLabel.setText (has && role.locked ? juce::String ("LOCKED") : juce::String (cardBadges[r]),
                                 juce::dontSendNotification);
        card.descriptionLabel.setText (has && role.description.isNotEmpty() ? role.description
                                                                            : juce::String (cardDescriptions[r]),
                                       juce::dontSendNotification);
        // A lane is active when it has a part or lies within the requested voice count. With 2
        // voices and 3 requested, the third lane is active but empty.
        card.lane.active = has || r < requested;
        card.lane.notes = has ? role.notes : std::vector<quorelle::Note>();
        card.lane.lengthTicks = has ? composition.length : 0;
        card.lane.bars = &state.analysis.bars;
        card.lane.gridTicks = grid;
        card.lane.repaint();

        // Every card button needs a part and idle state. The vary button is then narrowed further
        // by the lock and source availability.
        for (auto* button : { &card.playButton, &card.muteButton, &card.soloButton, &card.lockButton, &card.varyButton,
                              &card.exportRoleButton, static_cast<juce::TextButton*> (&card.dragButton) })
            button->setEnabled (has && idle);
        card.varyButton.setEnabled (has && idle && ! role.locked && state.sourcesAvailable);
        card.muteButton.setToggleState (has && role.muted, juce::dontSendNotification);
        card.soloButton.setToggleState (has && role.solo, juce::dontSendNotification);
        card.lockButton.setToggleState (has && role.locked, juce::dontSendNotification);
    }
}
