// The details text of every tab from one small session per tab. These goldens
// are the user-facing wording and number formats: they change only when a
// line of the report is meant to read differently.

#include "WorkspaceFixture.h"

#include "engine/compose/CompositionMeasures.h"

#include <gtest/gtest.h>

namespace quorelle::test
{
namespace
{

// Ends the Sources tab's details whenever a source is selected.
const juce::String addHint = "Add: analyze more aligned stems (WAV, AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, MP4, "
                             "MIDI). Remove and reorder invalidate the current result and are undoable.";

// A source whose numbers show the formatting: 7680 ticks read as 8.00 beats and 1440 as 1.500 at
// 960 ticks a beat, and harmonicRatio 0.376 reads as 38%.
Source pulseSource()
{
    Source source;
    source.name = "Pulse.wav";
    source.path = "/music/Pulse.wav";
    source.kind = audioSourceKind;
    source.length = 7680;
    source.offset = 1440;
    source.sampleRate = 44100.0;
    source.harmonicRatio = 0.376;
    source.hash = juce::String::repeatedString ("ab", 32);
    return source;
}

// An analysis whose values show the formatting: modeConfidence 0.734 reads as 0.73, swing 0.5 as
// 50%, two bars and one phrase start as Bars: 2 and Phrases: 1.
TrackDna smallAnalysis()
{
    TrackDna a;
    a.tonic = 9;
    a.tonicConfidence = 0.81;
    a.mode = Scale::Minor;
    a.modeConfidence = 0.734;
    a.bpm = 120.0;
    a.bpmConfidence = 0.9;
    a.grooveConfidence = 0.55;
    a.swing = 0.5;
    a.harmonicRatio = 0.376;
    a.bars.resize (2);
    a.phraseStarts = { 0 };
    a.moods = { { "Hypnotic", "steady loop", 0.62f } };
    return a;
}

// The free registers line is the same in the empty session's defaults below, so it does not come
// from this analysis.
const juce::String analysisText = "SOURCE TRACKDNA\n"
                                  "Centre: A Minor (conf 0.73)  /  tonic conf 0.81\n"
                                  "BPM: 120.00  /  conf 0.90\n"
                                  "Groove conf: 0.55  /  Swing: 50%  /  HPSS Harmonic: 38%\n"
                                  "Bars: 2  /  Phrases: 1  /  Free registers: MIDI 48 / 60 / 72\n"
                                  "\n"
                                  "MOOD ESTIMATES\n"
                                  "Hypnotic  /  0.62  /  steady loop\n";

// family 1 reads as Arch 2, and the metrics are rounded to three decimals, so 0.9126 reads as
// 0.913 and 0.0312 as 0.031.
Composition twoVoiceResult (const juce::String& id, std::uint64_t seed)
{
    Composition c;
    c.id = id;
    c.seed = seed;
    c.family = 1;
    c.voiceCount = 2;
    c.plan.ensembleLogic = EnsembleLogic::Interlock;
    c.plan.rhythmFeel = RhythmFeel::Euclidean;
    c.plan.rationale = "Bass anchors the bar.";
    c.metrics[Measure::sourceFit] = 0.9126;
    c.metrics[Measure::interlock] = 0.5;
    c.metrics[Measure::voiceLeading] = 0.25;
    c.metrics[Measure::collision] = 0.0312;
    c.roles[0].name = "Anchor";
    c.roles[0].notes = { note (0, 480, 57, 100, 1), note (480, 960, 60, 90, 1) };
    // This one control event is counted as 1 CC in the summary.
    c.roles[0].controls = { ControlEvent { 0, 1, 1, 64 } };
    c.roles[1].name = "Support";
    c.roles[1].notes = { note (960, 1920, 64, 80, 2) };
    c.roles[1].locked = true;
    // A third role holding notes is still outside a two-voice result.
    c.roles[2].name = "Accent";
    c.roles[2].notes = { note (0, 240, 72, 70, 3) };
    return c;
}

juce::String summaryOf (const juce::String& id, std::uint64_t seed)
{
    // The summary ends without a newline, so callers add the separators around it.
    return "JOINT COMPOSITION\n" + id + "\nSeed " + juce::String (seed)
           + "  /  Arch 2  /  Logic: Interlock  /  Feel: Euclidean\n"
             "Bass anchors the bar.\n"
             "Source-fit 0.913  /  Interlock 0.500  /  Voice-lead 0.250  /  Collision 0.031\n"
             "\n"
             "V1 Anchor  /  2 notes  /  1 CC\n"
             "V2 Support  /  1 notes  /  0 CC  /  LOCKED";
}

juce::String detailsOf (ui::Workspace& workspace)
{
    return workspace.detailsEditor.getText();
}

TEST (WorkspaceDetails, SourcesDescribesTheSelectedSourceAndWritesItsOffset)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    SessionState state;
    // The second source is described as missing or changed, with no sample rate or harmonic part,
    // and its 3840 ticks read as 4.00 beats.
    state.sources = { pulseSource(), namedSource ("Gone.mid", false) };
    state.sources[1].length = 3840;
    state.sources[1].hash = juce::String::repeatedString ("0", 64);
    // No selection is made by the test: after update the first source is the one described.
    w.update (snapshotOf (state));

    EXPECT_EQ (detailsOf (w), "Pulse.wav\n/music/Pulse.wav\n\n"
                              "Audio  /  8.00 beats  /  44100 Hz  /  HPSS harmonic 38%\n"
                              "SHA256: "
                                  + juce::String::repeatedString ("ab", 32) + "\nSource available\n\n" + addHint);
    EXPECT_EQ (w.offsetEditor.getText(), "1.500");

    w.sourceBox.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (detailsOf (w), "Gone.mid\n/music/Gone.mid\n\nMIDI  /  4.00 beats\nSHA256: "
                                  + juce::String::repeatedString ("0", 64)
                                  + "\nSource missing / changed; saved MIDI preserved\n\n" + addHint);
    EXPECT_EQ (w.offsetEditor.getText(), "0.000");

    // Sources loaded but none selected: the no-sources text, and the field keeps its text.
    w.offsetEditor.setText ("7", false);
    // Clearing the selection only swaps the text; it leaves the offset field as typed.
    w.sourceBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (detailsOf (w), "No sources yet. Drop any audio format (WAV, AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, WMA, "
                              "MP4) or MIDI file into the main Source Deck.");
    EXPECT_EQ (w.offsetEditor.getText(), "7");
}

TEST (WorkspaceDetails, OptionsExplainsWhatTheOptionsDo)
{
    WorkspaceFixture fixture;
    fixture.workspace.selectTab (2);
    EXPECT_EQ (detailsOf (fixture.workspace),
               "These options apply on the next Generate. Each role uses a separate melodic MIDI channel (channel 10 "
               "reserved for drums).\n"
               "Scale Override: Auto uses detected key/mode when confident or source evidence when open; manual "
               "scales constrain all unlocked roles.\n"
               "Expression CC1 (Mod), CC11 (Expression) and CC74 (Brightness) follow actual phrase "
               "tension/resolution arcs when enabled.\n"
               "Preview Balance mixes V1 Anchor, V2 Support and V3 Accent inside Quorelle's 3-timbre preview synth "
               "without altering exported MIDI.");
}

TEST (WorkspaceDetails, IdeasSummariseTheSelectedIdeaElseTheCurrentResult)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    SessionState state;
    state.analysis = smallAnalysis();
    state.candidates = { twoVoiceResult ("aaaaaaaaaaaaaaaaaaaaaaaa", 1), twoVoiceResult ("bbbbbbbbbbbbbbbbbbbbbbbb", 2),
                         twoVoiceResult ("cccccccccccccccccccccccc", 3) };
    state.composition = twoVoiceResult ("dddddddddddddddddddddddd", 4);
    state.hasResult = true;
    // Index 2 is the third idea, the one summarised next.
    state.selectedCandidate = 2;
    w.update (snapshotOf (state));
    w.selectTab (1);

    // Idea 3 is described although another result is current; no warnings: two empty lines.
    EXPECT_EQ (detailsOf (w), analysisText + "\n\n" + summaryOf ("cccccccccccccccccccccccc", 3));

    // Clearing the idea box makes the current result the one summarised.
    w.ideaBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (detailsOf (w), analysisText + "\n\n" + summaryOf ("dddddddddddddddddddddddd", 4));

    // Without a result or a selected idea no summary is added, and each warning becomes its own
    // line starting with a dash.
    state.hasResult = false;
    state.selectedCandidate = -1;
    state.analysis.warnings = { "Tempo is uncertain.", "Key is open." };
    w.update (snapshotOf (state));
    EXPECT_EQ (detailsOf (w), analysisText + "\n- Tempo is uncertain.\n- Key is open.");

    // After warnings, one empty line before the summary.
    state.hasResult = true;
    state.analysis.warnings = { "Tempo is uncertain." };
    w.update (snapshotOf (state));
    EXPECT_EQ (detailsOf (w),
               analysisText + "\n- Tempo is uncertain.\n\n" + summaryOf ("dddddddddddddddddddddddd", 4));
}

TEST (WorkspaceDetails, DetailsAddsTheEventTableOfTheCurrentResult)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    SessionState state;
    state.analysis = smallAnalysis();
    state.composition = twoVoiceResult ("dddddddddddddddddddddddd", 4);
    state.hasResult = true;
    state.candidates = { twoVoiceResult ("aaaaaaaaaaaaaaaaaaaaaaaa", 1) };
    state.selectedCandidate = 0;
    w.update (snapshotOf (state));
    // The summary and event table come from the current result, not from the selected idea at
    // index 0; role numbers are one-based, and the third role's note is left out because the
    // result has two voices.
    w.selectTab (3);

    EXPECT_EQ (detailsOf (w), analysisText + "\n\n" + summaryOf ("dddddddddddddddddddddddd", 4)
                                  + "\n\nEVENT TABLE - first 256 notes per role (full data in Export Metadata)\n"
                                    "role\tstart\tend\tpitch\tvelocity\tchannel\n"
                                    "1\t0\t480\t57\t100\t1\n"
                                    "1\t480\t960\t60\t90\t1\n"
                                    "2\t960\t1920\t64\t80\t2\n");
}

TEST (WorkspaceDetails, TheEventTableStopsAt256NotesPerRole)
{
    WorkspaceFixture fixture;
    auto& w = fixture.workspace;
    SessionState state;
    state.composition = twoVoiceResult ("dddddddddddddddddddddddd", 4);
    // 300 notes in the first role, more than the table shows.
    state.composition.roles[0].notes = evenNotes (300, 120, 60, 60);
    state.hasResult = true;
    w.update (snapshotOf (state));
    w.selectTab (3);

    juce::StringArray lines;
    lines.addLines (detailsOf (w));
    // Rows are counted by their leading role number and a tab.
    int v1Rows = 0, v2Rows = 0, v3Rows = 0;
    for (const auto& line : lines)
    {
        v1Rows += line.startsWith ("1\t") ? 1 : 0;
        v2Rows += line.startsWith ("2\t") ? 1 : 0;
        v3Rows += line.startsWith ("3\t") ? 1 : 0;
    }
    EXPECT_EQ (v1Rows, 256);
    EXPECT_EQ (v2Rows, 1);
    EXPECT_EQ (v3Rows, 0);
    // The summary still counts all 300 notes although the table stops at 256.
    EXPECT_TRUE (detailsOf (w).contains ("V1 Anchor  /  300 notes  /  1 CC\n"));
    EXPECT_FALSE (detailsOf (w).contains ("V3"));
}

TEST (WorkspaceDetails, AnEmptySessionShowsTheAnalysisDefaults)
{
    WorkspaceFixture fixture;
    fixture.workspace.selectTab (3);
    // With nothing analysed the centre reads Unknown, and swing and harmonic ratio both read 50%.
    EXPECT_EQ (detailsOf (fixture.workspace), "SOURCE TRACKDNA\n"
                                              "Centre: Unknown (open/unconfirmed)  /  tonic conf 0.00\n"
                                              "BPM: 0.00  /  conf 0.00\n"
                                              "Groove conf: 0.00  /  Swing: 50%  /  HPSS Harmonic: 50%\n"
                                              "Bars: 0  /  Phrases: 0  /  Free registers: MIDI 48 / 60 / 72\n"
                                              "\n"
                                              "MOOD ESTIMATES\n");
}

} // namespace
} // namespace quorelle::test
