// The reproducibility report: goldens of its whole text for three sessions, and
// the cases of its analysis and result summaries read back as JSON.
//
// The goldens change legitimately when the stored session form changes (the
// embedded "session" object) or a report key is added. A run with
// QUORELLE_WRITE_REPORT_GOLDENS=1 rewrites them and fails the golden test, so
// that rewriting never passes it; read the difference, then run again without
// the variable.

#include "session/ReproducibilityReport.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"
#include "support/SourceFixtures.h"
#include "support/TestPaths.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorelle
{
namespace
{
// Both the rewrite branch and the comparison resolve each case name against this one folder, so a
// rewritten golden lands exactly where the next run reads it.
juce::File goldenFolder()
{
    return test::testsFolder().getChildFile ("fixtures/reports");
}

// The end is always start + 3840, so bars started at 0, 3840, 7680 and so on tile the timeline
// without gaps or overlaps; only start, end and salience are set and every other field keeps its
// default.
Bar bar (std::int64_t start, float salience)
{
    Bar b;
    b.start = start;
    b.end = start + 3840;
    b.salience = salience;
    return b;
}

// Two MIDI sources and an analysis of them, set by hand so that every field the
// report reads has a value of its own.
SessionState sessionWithSources()
{
    SessionState state;
    auto first = test::rawSource ({ test::note (0, 480, 60), test::note (960, 1440, 64) });
    first.name = "first.mid";
    first.path = "/music/first.mid";
    // Each hash is 64 copies of one letter, so the three hashes differ from each other and each is
    // easy to find in the golden text.
    first.hash = juce::String::repeatedString ("a", 64);
    // The trailing 960 is this source's offset: the onset-grid test counts on its note at tick 0
    // landing at 960 on the joined grid.
    auto second = test::rawSource ({ test::note (0, 960, 48, 90, 2) }, 960);
    second.name = "second.mid";
    second.path = "/music/second.mid";
    second.hash = juce::String::repeatedString ("b", 64);
    state.sources = { first, second };

    auto& dna = state.analysis;
    dna.hash = juce::String::repeatedString ("c", 64);
    dna.length = 7680;
    dna.bpm = 120.0;
    dna.bpmConfidence = 0.75;
    dna.tonicConfidence = 0.5;
    dna.grooveConfidence = 0.25;
    dna.moodConfidence = 0.125;
    // The scores sum to 2 and pitch class 0 scores 1, which the tonic test expects to read back as
    // a probability of 0.5.
    dna.tonicScores = { 1.0, 0.0, 0.5, 0.0, 0.25, 0.25, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    dna.bars = { bar (0, 0.875f), bar (3840, 0.5f) };
    dna.phraseStarts = { 0, 7680 };
    dna.moods = { { "Hypnotic", "steady cycle", 0.625f } };
    dna.warnings = { "Tempo guessed from notes." };
    dna.tempoMap = { { 0, juce::MidiMessage::tempoMetaEvent (500000) } };
    // This override shows up as the second warning, naming A, after the analysis's own warning;
    // the tonic test checks it and its removal at -1.
    state.tonicOverride = 9;
    return state;
}

SessionState fullSession()
{
    auto state = sessionWithSources();
    auto& composition = state.composition;
    composition.id = "0123456789abcdef01234567";
    composition.sourceHash = state.analysis.hash;
    // Stored as an unsigned 64-bit value, this seed reads back from the report as -2.
    composition.seed = 0xfffffffffffffffeull;
    // The report names this family "architecture_5", one above the stored number.
    composition.family = 4;
    composition.length = 7680;
    composition.voiceCount = 2;
    // Three starts make two phrases, [0, 3840) and [3840, 7680); the single tension at 1920 falls
    // in the first only.
    composition.plan.phrases = { 0, 3840, 7680 };
    composition.plan.tensions = { 1920 };
    composition.plan.rationale = "Answer the bass.";
    composition.plan.scale = Scale::Dorian;
    composition.roles[0].name = "Anchor";
    composition.roles[0].locked = true;
    composition.roles[0].notes = { test::note (0, 480, 48, 100, 1), test::note (1920, 2400, 50, 96, 1) };
    composition.roles[0].controls = { { 0, 1, 74, 64 } };
    composition.roles[1].name = "Support";
    // A muted role is still reported: the summary test finds "Support" as the second role.
    composition.roles[1].muted = true;
    // The output track keys omit any description, so this text must never appear in the report.
    composition.roles[1].description = "not reported";
    composition.roles[1].notes = { test::note (480, 960, 67, 80, 2) };
    composition.roles[2].name = "Accent, unused";
    // This third role has notes, yet the report is expected to list only two roles and two output
    // tracks, so neither its name nor its note may show up.
    composition.roles[2].notes = { test::note (0, 10, 90, 80, 3) };
    // Only this session sets hasResult, and only its report carries a composition section;
    // sessionWithSources leaves it false and gets no composition key.
    state.hasResult = true;
    return state;
}

// A parse failure is recorded as a non-fatal expectation and the test goes on with whatever parsed
// holds, so later checks fail with their own messages instead of stopping the test here.
juce::var parsedReport (const SessionState& state)
{
    const auto text = reproducibilityReportText (state);
    juce::var parsed;
    EXPECT_TRUE (
        juce::JSON::parse (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), parsed).wasOk());
    return parsed;
}

// A value that is not an array gives an empty vector, so a missing key compares as an empty list
// rather than failing on its own.
std::vector<juce::int64> integers (const juce::var& list)
{
    std::vector<juce::int64> values;
    if (const auto* array = list.getArray())
        for (const auto& v : *array)
            values.push_back (static_cast<juce::int64> (v));
    return values;
}

// Keys come back in the object's property order, so comparing with a StringArray checks their
// order as well as which keys are present; a value that is not an object gives no keys.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& property : o->getProperties())
            keys.add (property.name.toString());
    return keys;
}

TEST (ReproducibilityReport, MatchesTheGoldenTextForEachKindOfSession)
{
    const std::pair<const char*, SessionState> cases[] = {
        { "no-sources.json", SessionState {} },
        { "sources-without-result.json", sessionWithSources() },
        { "full-session.json", fullSession() },
    };
    // FAIL() is fatal and returns from the test, so the rewritten files are never compared in the
    // same run.
    if (std::getenv ("QUORELLE_WRITE_REPORT_GOLDENS") != nullptr)
    {
        for (const auto& [name, state] : cases)
        {
            const auto text = reproducibilityReportText (state);
            const auto golden = goldenFolder().getChildFile (name);
            // The text is written as raw bytes, so the golden keeps the CR LF endings and the
            // first byte exactly as the report produced them.
            EXPECT_TRUE (golden.replaceWithData (text.data(), text.size())) << golden.getFullPathName();
        }
        FAIL() << "rewrote the report goldens in " << goldenFolder().getFullPathName()
               << ": read the difference, then run the tests without QUORELLE_WRITE_REPORT_GOLDENS";
    }
    for (const auto& [name, state] : cases)
    {
        const auto text = reproducibilityReportText (state);
        const auto golden = goldenFolder().getChildFile (name);
        juce::MemoryBlock expected;
        // A missing golden ends the test and prints its path, because every later check for that
        // case would compare against nothing.
        ASSERT_TRUE (golden.loadFileAsData (expected)) << golden.getFullPathName();
        // The comparison is byte for byte, so a change in line endings, key order or number
        // formatting fails it just as a changed value would.
        EXPECT_EQ (text, expected.toString().toStdString()) << name;

        // Every line ends in CR LF (the last one has no ending), no bare LF.
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '\n')
            {
                // The i > 0 guard handles a LF at byte 0, which has no byte before it and so
                // counts as bare.
                ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << name << " at byte " << i;
            }
        }
        // The loop passes on text with no LF at all; this check makes sure at least one CR LF line
        // ending exists.
        EXPECT_NE (text.find ("\r\n"), std::string::npos);
        // Only the first byte is checked; it is enough to rule out the UTF-8 byte order mark,
        // which always starts with 0xEF.
        EXPECT_NE (text.front(), '\xef') << "no Unicode header bytes";
    }
}

TEST (ReproducibilityReport, HoldsTheSectionsTheSessionHas)
{
    // Sections grow with the session: an empty one gives only engine_version and session, sources
    // add track_dna, and a result adds composition, each time in this order.
    EXPECT_EQ (keysOf (parsedReport (SessionState {})), (juce::StringArray { "engine_version", "session" }));
    EXPECT_EQ (keysOf (parsedReport (sessionWithSources())),
               (juce::StringArray { "engine_version", "session", "track_dna" }));
    const auto full = parsedReport (fullSession());
    EXPECT_EQ (keysOf (full), (juce::StringArray { "engine_version", "session", "track_dna", "composition" }));
    EXPECT_EQ (full["engine_version"].toString(), "quorelle-rules-0.3");
    EXPECT_EQ (keysOf (full["track_dna"]),
               (juce::StringArray { "schema_version", "source_hash", "duration_ticks", "ppq", "tempo", "meter",
                                    "tonic_candidates", "onset_grid", "phrases", "confidence", "mood_hypotheses",
                                    "warnings" }));
    EXPECT_EQ (keysOf (full["composition"]),
               (juce::StringArray { "schema_version", "composition_id", "source_hash", "duration_ticks", "ppq",
                                    "voice_count", "family_id", "seed", "roles", "phrase_plan", "output_tracks" }));
    // The composition report alone refuses an empty session by throwing this message, instead of
    // writing a report without the section.
    EXPECT_EQ (test::failureText ([] { writeCompositionReport (SessionState {}); }), "No composition to report.");
}

TEST (ReproducibilityReport, SummarisesTheResult)
{
    const auto composition = parsedReport (fullSession())["composition"];
    EXPECT_EQ (composition["family_id"].toString(), "architecture_5");
    EXPECT_EQ (static_cast<juce::int64> (composition["seed"]), -2) << "the 64 bits read as a signed number";
    EXPECT_EQ (composition["roles"].size(), 2) << "only the roles in use";
    EXPECT_EQ (composition["roles"][1].toString(), "Support");

    // Phrase starts [0, 3840, 7680] and one tension tick: two entries, the
    // second without a tension.
    const auto& plan = composition["phrase_plan"];
    // Consecutive starts pair into phrases, so three starts give two entries; tension_tick is left
    // out of an entry with no tension, not written as zero.
    ASSERT_EQ (plan.size(), 2);
    EXPECT_EQ (keysOf (plan[0]),
               (juce::StringArray { "start_tick", "end_tick", "tension_tick", "rationale", "scale_choice" }));
    EXPECT_EQ (keysOf (plan[1]), (juce::StringArray { "start_tick", "end_tick", "rationale", "scale_choice" }));
    EXPECT_EQ (static_cast<int> (plan[1]["start_tick"]), 3840);
    // The scale choice is written as the enum's integer value, not as a name.
    EXPECT_EQ (static_cast<int> (plan[1]["scale_choice"]), Scale::Dorian);

    const auto& tracks = composition["output_tracks"];
    ASSERT_EQ (tracks.size(), 2);
    // Neither the muted flag nor the description is among an output track's keys, though the
    // second role is muted and has a description.
    EXPECT_EQ (keysOf (tracks[1]), (juce::StringArray { "role", "composition_id", "locked", "notes", "controls" }));
    EXPECT_TRUE (static_cast<bool> (tracks[0]["locked"]));
    EXPECT_EQ (keysOf (tracks[0]["notes"][1]), (juce::StringArray { "start", "end", "pitch", "velocity", "channel" }));
    EXPECT_EQ (static_cast<int> (tracks[0]["notes"][1]["start"]), 1920);
    EXPECT_EQ (keysOf (tracks[0]["controls"][0]), (juce::StringArray { "tick", "channel", "controller", "value" }));

    auto shortPlan = fullSession();
    shortPlan.composition.plan.phrases = { 0 };
    // A single phrase start forms no pair, so the plan is empty rather than one open-ended phrase.
    EXPECT_EQ (parsedReport (shortPlan)["composition"]["phrase_plan"].size(), 0);
}

TEST (ReproducibilityReport, OnsetGridJoinsNoteStartsAndAudioOnsetPeaks)
{
    // Offset 0 with notes at 0 and 960, offset 960 with a note at 0.
    EXPECT_EQ (integers (parsedReport (sessionWithSources())["track_dna"]["onset_grid"]),
               (std::vector<juce::int64> { 0, 960 }));

    // Frames at 0, 0.25, 0.5 and 0.75 s with onsets 0.05, 0.2, 0.2, 0.1: only
    // the second is a peak (the third equals its predecessor); at 120 BPM and
    // offset 960 it lands on 960 + 480.
    auto state = sessionWithSources();
    Source audio;
    audio.kind = audioSourceKind;
    audio.offset = 960;
    for (const auto& [time, onset] : { std::pair { 0.0, 0.05f }, { 0.25, 0.2f }, { 0.5, 0.2f }, { 0.75, 0.1f } })
    {
        FeatureFrame frame;
        frame.time = time;
        frame.onset = onset;
        audio.features.push_back (frame);
    }
    // The quiet copy has onsets 0.05, 0.08, 0.08, 0.08: its second frame only ties the next one,
    // so it adds no peak, and the grid holds 1440 alone. Replacing the sources also removes the
    // MIDI note starts.
    Source quiet = audio;
    for (auto& frame : quiet.features)
        frame.onset = std::min (frame.onset, 0.08f);
    quiet.features[1].onset = 0.08f;
    state.sources = { audio, quiet };
    EXPECT_EQ (integers (parsedReport (state)["track_dna"]["onset_grid"]), (std::vector<juce::int64> { 1440 }));

    // An onset beyond the timeline limit fails the report.
    state.sources[0].features[1].time = 600.0;
    // The oversized time makes the report throw instead of dropping that onset from the grid.
    EXPECT_EQ (test::failureText ([&] { reproducibilityReportText (state); }),
               "Source exceeds the canonical timeline limit.");
}

TEST (ReproducibilityReport, PhrasesNameTheirBarsAndTheFirstBarsSalience)
{
    auto state = sessionWithSources();
    // Four bars of 3840 ticks against starts 0, 7680 and 15360: the first phrase spans bars 1 and
    // 2, the second bars 3 and 4, numbered from 1.
    state.analysis.bars = { bar (0, 0.1f), bar (3840, 0.2f), bar (7680, 0.3f), bar (11520, 0.4f) };
    state.analysis.phraseStarts = { 0, 7680, 15360 };
    const auto phrases = parsedReport (state)["track_dna"]["phrases"];
    ASSERT_EQ (phrases.size(), 2);
    EXPECT_EQ (static_cast<int> (phrases[0]["from_bar"]), 1);
    EXPECT_EQ (static_cast<int> (phrases[0]["to_bar"]), 2);
    // The salience is the float of the phrase's first bar widened to double, so the test compares
    // exactly, not within a tolerance.
    EXPECT_EQ (static_cast<double> (phrases[0]["salience"]), static_cast<double> (0.1f));
    EXPECT_EQ (static_cast<int> (phrases[1]["from_bar"]), 3);
    EXPECT_EQ (static_cast<int> (phrases[1]["to_bar"]), 4);
    EXPECT_EQ (static_cast<double> (phrases[1]["salience"]), static_cast<double> (0.3f));

    // An analysis with phrase starts but no bars reports them without salience.
    state.analysis.bars.clear();
    const auto barless = parsedReport (state)["track_dna"]["phrases"];
    ASSERT_EQ (barless.size(), 2);
    // Without bars every phrase reports bar 1 and a salience of 0, even the phrase starting at
    // 7680.
    EXPECT_EQ (static_cast<int> (barless[1]["from_bar"]), 1);
    EXPECT_EQ (static_cast<double> (barless[1]["salience"]), 0.0);
}

TEST (ReproducibilityReport, TonicProbabilitiesAndTheCentreCorrection)
{
    auto state = sessionWithSources();
    auto dna = parsedReport (state)["track_dna"];
    // Scores summing to 2 with one score of 1: that pitch class has 0.5.
    EXPECT_EQ (static_cast<double> (dna["tonic_candidates"][0]["probability"]), 0.5);
    EXPECT_EQ (static_cast<int> (dna["tonic_candidates"][11]["pitch_class"]), 11);
    EXPECT_EQ (dna["warnings"][1].toString(), "Pitch centre manually confirmed by user: A");

    state.analysis.tonicScores = {};
    state.tonicOverride = 0;
    dna = parsedReport (state)["track_dna"];
    // Empty scores still give all 12 candidates, each with probability 0, instead of dividing by a
    // zero sum.
    ASSERT_EQ (dna["tonic_candidates"].size(), 12);
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_EQ (static_cast<double> (dna["tonic_candidates"][pc]["probability"]), 0.0) << pc;
    EXPECT_EQ (dna["warnings"][1].toString(), "Pitch centre manually confirmed by user: C");

    state.tonicOverride = -1;
    // -1 means no override, so only the analysis's own warning remains.
    EXPECT_EQ (parsedReport (state)["track_dna"]["warnings"].size(), 1);
}

TEST (ReproducibilityReport, ReplacesTheDestinationOnlyWithTheWholeText)
{
    const test::ScratchFolder scratch;
    const auto destination = scratch.path().getChildFile ("Quorelle_session.json");
    ASSERT_TRUE (destination.replaceWithText ("previous"));
    const auto text = reproducibilityReportText (fullSession());
    // The destination already holds "previous"; after the write it must hold exactly the new text,
    // with nothing kept from before.
    writeReportFile (text, destination);
    juce::MemoryBlock written;
    ASSERT_TRUE (destination.loadFileAsData (written));
    EXPECT_EQ (written.toString().toStdString(), text);
    EXPECT_EQ (scratch.path().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left";

    const auto missingFolder = scratch.path().getChildFile ("absent").getChildFile ("report.json");
    // A missing parent folder is not created: the write throws this message.
    EXPECT_EQ (test::failureText ([&] { writeReportFile (text, missingFolder); }), reportWriteFailedMessage);
}

} // namespace
} // namespace quorelle
