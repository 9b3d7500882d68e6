/*
 * Tests that sessionToJson writes a session in the stored format, by comparing key order, array
 * sizes and value positions. The keysOf helper lists an object's keys in the order they were
 * added, which is also the order writeJsonLine prints them. Most tests start from a default
 * SessionState, change only the field under test, and check one subtree of the result. The first
 * test pins the exact text of a whole fresh session.
 */
#include "session/SessionJsonWriter.h"
#include "engine/timeline/TempoMeter.h"
#include "session/Base64Text.h"
#include "session/JsonLineWriter.h"

#include <gtest/gtest.h>

namespace
{
using quorelle::SessionState;
using quorelle::sessionToJson;
using quorelle::writeJsonLine;

// Expects an object var and returns its property names in insertion order, so tests can compare a
// joined list against the expected key sequence.
juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;
    for (const auto& property : object.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    return keys;
}

// Pins the text of a fresh session: key order, integers and reals, the seed as a
// string and no "ensemble". Changes only when the stored format itself changes
// (a new key, another order or another form of a value), which old readers and
// saved projects would notice too.
TEST (SessionJsonWriter, FreshSessionGolden)
{
    // Values such as groove 0.8500000238418579 are 0.85f widened to double, so these settings are
    // floats written at full double precision, while the seed is written as a string.
    EXPECT_EQ (writeJsonLine (sessionToJson (SessionState())),
               R"({"schemaVersion":3,"engineVersion":"quorelle-rules-0.3","seed":"1","tonicOverride":-1,)"
               R"("tempoOverride":0.0,"settings":{"mode":0,"voices":1,"mood":0,"distance":0.25,"density":0.5,)"
               R"("groove":0.8500000238418579,"identity":true,"dimensions":[true,true,true,false],)"
               R"("expression":[false,false,false],"channels":[1,2,3],"scale":0,"perfectLoop":true,)"
               R"("ensembleLogic":1,"rhythmFeel":0,"tension":0.44999998807907104,"motion":0.550000011920929,)"
               R"("moodBlend":0.6499999761581421},"sources":[],"hasResult":false,"candidates":[],)"
               R"("selectedCandidate":-1})");
}

TEST (SessionJsonWriter, EnsembleOnlyWithAResult)
{
    SessionState state;
    // Candidates alone do not produce an "ensemble" key; only hasResult does.
    state.candidates.resize (2);
    EXPECT_FALSE (keysOf (sessionToJson (state)).contains ("ensemble"));

    state.hasResult = true;
    const auto keys = keysOf (sessionToJson (state));
    // "ensemble" must sit directly between "hasResult" and "candidates", not at the end of the
    // object.
    EXPECT_EQ (keys.indexOf ("ensemble"), keys.indexOf ("hasResult") + 1);
    EXPECT_EQ (keys.indexOf ("candidates"), keys.indexOf ("ensemble") + 1);
}

TEST (SessionJsonWriter, MidiSourceWritesEveryKeyInOrder)
{
    SessionState state;
    quorelle::Source source;
    source.kind = "MIDI";
    // Each note is written as a flat array in field order, and the check on "notes" below confirms
    // this.
    source.notes = { { 0, 960, 60, 100, 1 } };
    source.metadata = { quorelle::makeTempoEvent (0, 500000) };
    state.sources.push_back (source);

    const auto written = sessionToJson (state)["sources"][0];
    EXPECT_EQ (keysOf (written).joinIntoString (","),
               "path,name,hash,kind,roleHint,offset,length,tempo,tempoConfidence,energy,sampleRate,channels,"
               "durationSeconds,hostTempo,estimatedTempo,harmonicRatio,waveform,notes,controls,pitches,onsets,"
               "metadata,features,bends");
    EXPECT_EQ (written["features"].size(), 0);
    EXPECT_EQ (written["bends"].size(), 0);
    // A MIDI source with no audio analysis still gets fixed-length waveform (256), pitches (12)
    // and onsets (96) arrays, while features and bends stay empty.
    EXPECT_EQ (written["waveform"].size(), 256);
    EXPECT_EQ (written["pitches"].size(), 12);
    EXPECT_EQ (written["onsets"].size(), 96);
    EXPECT_EQ (writeJsonLine (written["notes"]), "[[0,960,60,100,1]]");

    // A 120 BPM tempo event is the six bytes FF 51 03 07 A1 20, and its text reads
    // back to exactly those bytes.
    const auto bytesText = written["metadata"][0][1].toString();
    EXPECT_EQ (bytesText.length(), 10);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (quorelle::decodeBase64Strict (bytesText, 45, bytes));
    const std::uint8_t expected[] = { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 };
    EXPECT_EQ (bytes, juce::MemoryBlock (expected, sizeof (expected)));
}

TEST (SessionJsonWriter, FeatureRowPutsLowOnsetAfterClarity)
{
    SessionState state;
    quorelle::Source source;
    quorelle::FeatureFrame frame;
    frame.time = 1.5;
    frame.rms = 1.0f;
    frame.onset = 2.0f;
    frame.lowOnset = 3.0f;
    frame.centroid = 4.0f;
    frame.flatness = 5.0f;
    frame.clarity = 6.0f;
    frame.chroma[0] = 7.0f;
    frame.bassChroma[0] = 8.0f;
    frame.registerBands[11] = 9.0f;
    source.features = { frame };
    state.sources.push_back (source);

    const auto row = sessionToJson (state)["sources"][0]["features"][0];
    // 43 values per row: time, rms, onset, centroid, flatness, clarity and lowOnset take indices
    // 0–6, then chroma takes 7–18, bassChroma 19–30 and registerBands 31–42, so registerBands[11]
    // lands at 42.
    ASSERT_EQ (row.size(), 43);
    // Each field holds a distinct value, so the value found at an index shows which field was
    // written there, and lowOnset's 3.0 appears at index 6.
    const double expectedStart[] = { 1.5, 1.0, 2.0, 4.0, 5.0, 6.0, 3.0, 7.0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (static_cast<double> (row[i]), expectedStart[i]) << i;
    EXPECT_EQ (static_cast<double> (row[19]), 8.0);
    EXPECT_EQ (static_cast<double> (row[42]), 9.0);
}

TEST (SessionJsonWriter, CompositionWritesOnlyItsVoicesAndPlanKeysInOrder)
{
    SessionState state;
    state.hasResult = true;
    // With voiceCount 2, "parts" must hold exactly two entries, whatever other role slots the
    // composition has.
    state.composition.voiceCount = 2;
    const auto ensemble = sessionToJson (state)["ensemble"];
    EXPECT_EQ (keysOf (ensemble).joinIntoString (","), "id,sourceHash,seed,family,mode,length,voiceCount,plan,parts");
    EXPECT_EQ (keysOf (ensemble["plan"]).joinIntoString (","),
               "rhythmPeriod,phraseTicks,registerBase,gatePermille,motif,rhythm,phrases,tensions,channels,scale,"
               "effectiveScale,ensembleLogic,rhythmFeel,tension,motion,effectiveMode,rationale");
    ASSERT_EQ (ensemble["parts"].size(), 2);
    EXPECT_EQ (keysOf (ensemble["parts"][0]).joinIntoString (","), "role,description,locked,muted,solo,notes,controls");
    // The ensemble seed is written as a string, just as the top-level seed is in the golden text.
    EXPECT_TRUE (ensemble["seed"].isString());
}
} // namespace
