#include "engine/timeline/TempoMeter.h"
#include "session/SessionEnvelope.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

SessionShape randomShape (Random& random)
{
    SessionShape shape;
    shape.midiSources = static_cast<int> (randomInteger (random, 0, 4));
    shape.audioSources = static_cast<int> (randomInteger (random, 0, 3));
    shape.candidates = static_cast<int> (randomInteger (random, 0, 16));
    shape.hasResult = randomChance (random, 70);
    shape.notesPerSource = randomInteger (random, 1, 300);
    shape.notesPerRole = randomInteger (random, 1, 200);
    shape.controlsPerList = randomInteger (random, 0, 50);
    shape.featureFrames = randomInteger (random, 1, 200);
    shape.metaEvents = randomInteger (random, 1, 20);
    shape.phraseEntries = randomInteger (random, 0, 40);
    return shape;
}

std::vector<SessionState> randomHistory (Random& random, int maxEntries)
{
    std::vector<SessionState> history;
    for (auto count = randomInteger (random, 0, maxEntries); count > 0; --count)
        history.push_back (randomSession (random, randomShape (random)));
    return history;
}

void expectSameHistory (const std::vector<SessionState>& written, const std::vector<SessionState>& read)
{
    ASSERT_EQ (written.size(), read.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ (storedFieldDifference (written[i], read[i]), "") << "entry " << i;
}

// Random valid sessions with sources, results, ideas and both histories go
// through the writer, gzip, the envelope, base64, the strict readers and back
// with every stored field equal and every float and double bit for bit.
TEST (SessionRoundTrip, RandomSessionsSurviveTheEnvelope)
{
    for (std::uint64_t seed = 1; seed <= 30; ++seed)
    {
        Random random (seed);
        const auto state = randomSession (random, randomShape (random));
        const auto undo = randomHistory (random, 4);
        const auto redo = randomHistory (random, 3);

        const auto restored = readSessionEnvelope (writeSessionEnvelope (state, undo, redo));
        EXPECT_EQ (storedFieldDifference (state, restored.state), "") << "seed " << seed;
        expectSameHistory (undo, restored.undoHistory);
        expectSameHistory (redo, restored.redoHistory);
    }
}

// What the engine can produce at its limits: 8192 notes of a source with 4096
// tempo and meter events, 32768 controls and 8192 bends; the most feature
// frames any audio file gives; 16 ideas of 8192 notes each; 2049 phrases; tempos
// of 20 and 300 BPM and a MIDI file lasting an hour.
TEST (SessionRoundTrip, SessionAtTheEngineLimitsSurvives)
{
    Random random (77);
    SessionShape shape;
    shape.notesPerSource = 8192;
    shape.controlsPerList = 32768;
    shape.metaEvents = 4096;
    shape.featureFrames = 3876;
    shape.fullFeatureFrames = true;
    shape.audioSeconds = 90.0;

    auto midi = randomMidiSource (random, shape);
    midi.notes = randomNotes (random, 8192, midi.length);
    // Tempo changes only: as many meter changes would pass the 2048 bars an
    // analysis holds, and the analysis would refuse the set before any save.
    midi.metadata.clear();
    for (std::int64_t i = 0; i < 4096; ++i)
        midi.metadata.push_back (makeTempoEvent (i * midi.length / 4096,
                                                 static_cast<std::uint32_t> (randomInteger (random, 200000, 3000000))));
    midi.hasTempoMeta = true;
    midi.controls = randomControls (random, 32768, midi.length);
    midi.bends.resize (8192, { midi.length, 16, 16383 });
    midi.tempo = 300.0;
    midi.durationSeconds = 3600.0;
    auto audio = randomAudioSource (random, shape);
    audio.tempo = 20.0;

    shape.candidates = 16;
    shape.notesPerRole = 2730;
    shape.controlsPerList = 100;
    shape.phraseEntries = 2049;
    auto state = randomSessionWith (random, { midi, audio }, shape);
    for (auto* composition : { &state.composition, &state.candidates[0] })
    {
        fillAllRoles (random, *composition, 2730, 100);
        composition->plan.phrases = randomPhraseTicks (random, 2049, composition->length);
    }

    const auto restored = readSessionEnvelope (writeSessionEnvelope (state, {}, {}));
    EXPECT_EQ (storedFieldDifference (state, restored.state), "");
}
} // namespace
