#include "session/SessionWriteChecks.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonReader.h"
#include "session/SessionJsonWriter.h"
#include "session/StoredSourcePath.h"
#include "support/FailureText.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// A MIDI source first, then an audio source, a result and one saved idea.
SessionState baseSession()
{
    Random random (5);
    SessionShape shape;
    shape.candidates = 1;
    auto midi = randomMidiSource (random, shape);
    auto audio = randomAudioSource (random, shape);
    midi.path = "/music/a.mid";
    audio.path = "/music/b.wav";
    return randomSessionWith (random, { midi, audio }, shape);
}

struct Unsavable
{
    const char* what;
    std::function<void (SessionState&)> apply;
    const char* writeMessage;
};

// Values the engine can produce but the reader would refuse: each is refused
// when the session is written, so the command fails before it commits, and the
// reader indeed refuses the same value (checked by writing it unchecked).
const Unsavable unsavable[] = {
    { "a MIDI file at 301 BPM", [] (SessionState& s) { s.sources[0].tempo = 301.0; }, unsavableSourceTempoMessage },
    { "a MIDI file at 19.9 BPM", [] (SessionState& s) { s.sources[0].tempo = 19.9; }, unsavableSourceTempoMessage },
    { "a tempo that is not a number",
      [] (SessionState& s) { s.sources[0].tempo = std::numeric_limits<double>::quiet_NaN(); },
      unsavableSourceTempoMessage },
    { "a MIDI file of 3600.5 s", [] (SessionState& s) { s.sources[0].durationSeconds = 3600.5; },
      unsavableSourceDurationMessage },
    { "2050 phrases in the result", [] (SessionState& s) { s.composition.plan.phrases.assign (2050, 0); },
      unsavablePhraseMapMessage },
    { "2050 tension ticks in an idea", [] (SessionState& s) { s.candidates[0].plan.tensions.assign (2050, 0); },
      unsavablePhraseMapMessage },
    { "17 saved ideas", [] (SessionState& s) { s.candidates.assign (17, s.candidates[0]); },
      unsavableCandidateCountMessage },
    { "a file name holding ..", [] (SessionState& s) { s.sources[1].path = "/music/a\\..\\b.wav"; },
      parentTraversalMessage },
    { "an infinite energy", [] (SessionState& s) { s.sources[1].energy = std::numeric_limits<double>::infinity(); },
      nonFiniteSessionValueMessage },
    { "a feature value that is not a number",
      [] (SessionState& s) { s.sources[1].features[0].clarity = std::numeric_limits<float>::quiet_NaN(); },
      nonFiniteSessionValueMessage },
};

TEST (SessionWriteChecks, ValuesTheReaderRefusesAreRefusedWhenWriting)
{
    for (const auto& c : unsavable)
    {
        auto state = baseSession();
        c.apply (state);
        EXPECT_EQ (failureText ([&] { compressSession (state); }), c.writeMessage) << c.what;
        EXPECT_EQ (failureText ([&] { writeSessionEnvelope (state, {}, {}); }), c.writeMessage) << c.what;
    }
}

TEST (SessionWriteChecks, TheReaderRefusesWhatTheWriteChecksCatch)
{
    for (const auto& c : unsavable)
    {
        auto state = baseSession();
        c.apply (state);
        std::string text;
        try
        {
            text = writeJsonLine (sessionToJson (state)); // unchecked
        }
        catch (const std::runtime_error&)
        {
            continue; // non-finite values cannot be written at all
        }
        EXPECT_NE (failureText ([&] { sessionFromJsonText (text); }), "") << c.what;
    }
}

// The limits themselves are storable.
TEST (SessionWriteChecks, ValuesAtTheLimitsAreWrittenAndReadBack)
{
    auto state = baseSession();
    state.sources[0].tempo = 300.0;
    state.sources[1].tempo = 20.0;
    state.sources[0].durationSeconds = 3600.0;
    state.composition.plan.phrases.assign (2049, state.composition.length);
    state.candidates[0].plan.tensions.assign (2049, 0);
    state.candidates.resize (16, state.candidates[0]);
    const auto read = decompressSession (compressSession (state));
    EXPECT_EQ (storedFieldDifference (state, read), "");
}

// History entries pass the same checks as the payload. A state that was once
// written or read always passes them again, since the reader holds the same bounds.
TEST (SessionWriteChecks, HistoryEntriesAreCheckedLikeThePayload)
{
    auto bad = baseSession();
    bad.sources[0].tempo = 400.0;
    EXPECT_EQ (failureText ([&] { writeSessionEnvelope (baseSession(), { bad }, {}); }), unsavableSourceTempoMessage);
}
} // namespace
