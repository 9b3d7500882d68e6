// A long audio file keeps the onset strengths of its short-hop frames beside
// its frames: the session stores them after "bends" as "shortHopOnsets" and
// "shortHopLowOnsets", reads them back bit for bit, refuses them malformed,
// and reads a session saved without them from its frames as it always did.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"
#include "session/JsonLineWriter.h"
#include "session/ReproducibilityReport.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonReader.h"
#include "session/SessionJsonWriter.h"
#include "session/SourceJsonLine.h"
#include "support/AudioFixtures.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

constexpr double longSeconds = 120.0;
constexpr int longShortHopFrames = 5168; // 120 s x 22050 Hz / 512, rounded up

// One audio source of 120 s with a strength in about one in `oneIn` of its
// short-hop frames, and a MIDI source beside it.
SessionState longAudioSession (std::int64_t oneIn)
{
    Random random (37);
    SessionShape shape;
    shape.featureFrames = 40;
    auto audio = randomAudioSource (random, shape);
    audio.path = "/music/long take.wav";
    audio.durationSeconds = longSeconds;
    audio.tempo = 120.0;
    audio.offset = 0;
    audio.length = 230400;
    keepRandomShortHopOnsets (random, audio, oneIn);
    auto midi = randomMidiSource (random, shape);
    midi.path = "/music/line.mid";
    midi.metadata.clear(); // the timeline at the audio's tempo
    midi.hasTempoMeta = false;

    SessionState state;
    state.sources = { audio, midi };
    state.analysis = analyseTrackDna (state.sources, state.tempoOverride, state.tonicOverride);
    return state;
}

SessionState readTree (const juce::var& document)
{
    return sessionFromJsonText (writeJsonLine (document));
}

TEST (ShortHopOnsetsJson, ALongSourcesShortHopOnsetsReadBackBitForBit)
{
    for (const std::int64_t oneIn : { 1, 7 })
    {
        SCOPED_TRACE ("one in " + std::to_string (oneIn));
        const auto state = longAudioSession (oneIn);
        ASSERT_EQ (state.sources[0].shortHopOnsets.size(), static_cast<std::size_t> (longShortHopFrames));

        const auto restored = readSessionEnvelope (writeSessionEnvelope (state, { state }, {}));
        EXPECT_EQ (storedFieldDifference (state, restored.state), "");
        ASSERT_EQ (restored.undoHistory.size(), 1u);
        EXPECT_EQ (storedFieldDifference (state, restored.undoHistory[0]), "");
        // The report's tree says the same.
        EXPECT_EQ (storedFieldDifference (state, readTree (sessionToJson (state))), "");
    }
}

TEST (ShortHopOnsetsJson, OnlyASourceThatKeepsThemWritesTheKeysAfterTheBends)
{
    const auto state = longAudioSession (50);
    auto document = sessionToJson (state);
    auto& audio = *jsonAt (document, "sources.0")->getDynamicObject();
    const auto& names = audio.getProperties();
    ASSERT_GE (names.size(), 3);
    EXPECT_EQ (names.getName (names.size() - 3).toString(), "bends");
    EXPECT_EQ (names.getName (names.size() - 2).toString(), "shortHopOnsets");
    EXPECT_EQ (names.getName (names.size() - 1).toString(), "shortHopLowOnsets");
    const auto& source = state.sources[0];
    for (const auto* key : { "shortHopOnsets", "shortHopLowOnsets" })
    {
        const auto& values = *audio.getProperty (key).getArray();
        const auto& kept = juce::String (key) == "shortHopOnsets" ? source.shortHopOnsets : source.shortHopLowOnsets;
        ASSERT_EQ (static_cast<std::size_t> (values.size()), kept.size()) << key;
        for (std::size_t j = 0; j < kept.size(); ++j)
            EXPECT_EQ (static_cast<float> (static_cast<double> (values[static_cast<int> (j)])), kept[j]) << key << j;
    }

    // As the envelope stores them, three digits take a few characters and a
    // frame without onset "0.0".
    const auto line = writeSourcesJsonLine ({ source });
    const auto from = line.find ("\"shortHopOnsets\":[");
    ASSERT_NE (from, std::string::npos);
    EXPECT_LT (line.size() - from, 2 * longShortHopFrames * 5);

    auto& midi = *jsonAt (document, "sources.1")->getDynamicObject();
    EXPECT_FALSE (midi.hasProperty ("shortHopOnsets"));
    EXPECT_FALSE (midi.hasProperty ("shortHopLowOnsets"));
    EXPECT_EQ (midi.getProperties().getName (midi.getProperties().size() - 1).toString(), "bends");
}

struct Mutation
{
    const char* what;
    std::function<void (juce::var&)> apply;
    const char* message;
};

const Mutation mutations[] = {
    { "whole-band onsets alone", [] (juce::var& d) { jsonRemove (d, "sources.0.shortHopLowOnsets"); },
      "Invalid session array." },
    { "low-band onsets alone", [] (juce::var& d) { jsonRemove (d, "sources.0.shortHopOnsets"); },
      "Invalid session array." },
    { "onsets as an object",
      [] (juce::var& d) { jsonSet (d, "sources.0.shortHopOnsets", juce::var (new juce::DynamicObject())); },
      "Invalid session array." },
    { "onsets kept for a file of 90 s", [] (juce::var& d) { jsonSet (d, "sources.0.durationSeconds", 90.0); },
      "Invalid audio feature cell." },
    { "two frames too many",
      [] (juce::var& d)
      {
          for (const auto* key : { "sources.0.shortHopOnsets", "sources.0.shortHopLowOnsets" })
          {
              jsonAt (d, key)->append (0.0);
              jsonAt (d, key)->append (0.0);
          }
      },
      "Invalid session array." },
    { "two frames too few",
      [] (juce::var& d)
      {
          for (const auto* key : { "sources.0.shortHopOnsets", "sources.0.shortHopLowOnsets" })
          {
              jsonAt (d, key)->getArray()->removeLast();
              jsonAt (d, key)->getArray()->removeLast();
          }
      },
      "Invalid audio feature cell." },
    { "a quarter of the frames",
      [] (juce::var& d)
      {
          for (const auto* key : { "sources.0.shortHopOnsets", "sources.0.shortHopLowOnsets" })
              jsonSet (d, key, jsonRepeated (0.0, longShortHopFrames / 4));
      },
      "Invalid audio feature cell." },
    { "a low band one frame shorter",
      [] (juce::var& d) { jsonAt (d, "sources.0.shortHopLowOnsets")->getArray()->removeLast(); },
      "Invalid audio feature cell." },
    { "a low band one frame longer", [] (juce::var& d) { jsonAt (d, "sources.0.shortHopLowOnsets")->append (0.0); },
      "Invalid session array." },
    { "a negative onset", [] (juce::var& d) { jsonSet (d, "sources.0.shortHopOnsets.3", -0.5); },
      "Session number outside bounds." },
    { "an onset past the strength limit", [] (juce::var& d) { jsonSet (d, "sources.0.shortHopOnsets.3", 2e6); },
      "Session number outside bounds." },
    { "a low-band onset as text", [] (juce::var& d) { jsonSet (d, "sources.0.shortHopLowOnsets.7", "0.5"); },
      "Invalid numeric session field." },
    { "a low-band onset that is null", [] (juce::var& d) { jsonSet (d, "sources.0.shortHopLowOnsets.7", juce::var()); },
      "Invalid numeric session field." },
    { "an onset that is an array",
      [] (juce::var& d) { jsonSet (d, "sources.0.shortHopOnsets.0", jsonArray ({ 0.5 })); },
      "Invalid numeric session field." },
};

TEST (ShortHopOnsetsJson, EachMalformedPartIsRefusedWithItsMessage)
{
    for (const auto& mutation : mutations)
    {
        auto document = sessionToJson (longAudioSession (50));
        mutation.apply (document);
        EXPECT_EQ (failureText ([&] { readTree (document); }), mutation.message) << mutation.what;
    }
}

// The stream a file of 120 s gives at the analysis rate may hold a sample
// more or less than 120 s do.
TEST (ShortHopOnsetsJson, AFrameMoreOrLessThanTheDurationGivesIsRead)
{
    for (const auto more : { -1, 1 })
    {
        auto document = sessionToJson (longAudioSession (50));
        for (const auto* key : { "sources.0.shortHopOnsets", "sources.0.shortHopLowOnsets" })
            if (more > 0)
                jsonAt (document, key)->append (0.25);
            else
                jsonAt (document, key)->getArray()->removeLast();
        EXPECT_EQ (readTree (document).sources[0].shortHopOnsets.size(),
                   static_cast<std::size_t> (longShortHopFrames + more));
    }
}

// A swung pulse of 100 s imported and saved before its short-hop onsets were
// kept reads from its frames: the swing, groove, density and report onsets
// below are what that reading gave. They change only with the frames' own
// reading (engine/features/HitPlacement.h) or with the pulse or the import.
TEST (ShortHopOnsetsJson, ASessionSavedWithoutThemReadsItsFramesAsBefore)
{
    const ScratchFolder folder;
    const auto file = folder.write (
        "pulse.wav", wavBytes (drumPulse (110.0, std::vector<double> { 1.0 / 3.0, 0.5, 5.0 / 6.0 }, 100.0, 11)));
    SessionState imported;
    imported.sources = { importSource (file, 110.0, {}) };
    imported.analysis = analyseTrackDna (imported.sources, 0.0, -1);

    auto document = sessionToJson (imported);
    jsonRemove (document, "sources.0.shortHopOnsets");
    jsonRemove (document, "sources.0.shortHopLowOnsets");
    const auto saved = readTree (document);
    const auto& dna = saved.analysis;
    EXPECT_TRUE (saved.sources[0].shortHopOnsets.empty());
    EXPECT_DOUBLE_EQ (dna.swing, 0.61910848152355635);
    EXPECT_DOUBLE_EQ (dna.grooveConfidence, 0.72);
    EXPECT_DOUBLE_EQ (dna.density, 1.8545454545454545);
    EXPECT_EQ (writeTrackDnaReport (saved)["onset_grid"].getArray()->size(), 340);

    // With them it reads what the import read: the short hop's swing.
    const auto kept = readTree (sessionToJson (imported)).analysis;
    EXPECT_EQ (kept.swing, imported.analysis.swing);
    EXPECT_EQ (kept.density, imported.analysis.density);
    EXPECT_GT (kept.swing, 0.66);
}

} // namespace
