// Writes the starting corpus of the session JSON fuzzer: valid documents of
// every schema, with and without results, written from random sessions.

#include "SeedFolder.h"
#include "session/JsonLineWriter.h"
#include "session/SessionJsonWriter.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

// Each run writes one seed file per seeds.write call; the loop gives two per seed, then one long
// audio session and one empty session follow.
int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    // Writes nothing and returns 1 when the seed folder cannot be used.
    if (! seeds.isReady())
        return 1;

    using namespace quorelle::test;
    // The seed picks the shape: seed % 2 adds a MIDI source, seed % 3 adds an audio source and
    // sets the candidate count, so seed 1 has no sources and one candidate, and seed 6 has both
    // sources and none.
    for (std::uint64_t seed = 1; seed <= 6; ++seed)
    {
        Random random (seed);
        SessionShape shape;
        shape.midiSources = seed % 2 == 0 ? 1 : 0;
        shape.audioSources = seed % 3 == 0 ? 1 : 0;
        shape.candidates = static_cast<int> (seed % 3);
        shape.notesPerSource = 4;
        shape.notesPerRole = 3;
        shape.controlsPerList = 2;
        shape.featureFrames = 2;
        shape.metaEvents = 2;
        shape.phraseEntries = 3;
        auto document = quorelle::sessionToJson (randomSession (random, shape));
        seeds.write (quorelle::writeJsonLine (document));

        // The same document is written a second time with its versions rewritten: even seeds get
        // schema 1 and the 0.1 engine string, odd seeds get schema 2 and the 0.2 string.
        jsonSet (document, "schemaVersion", seed % 2 == 0 ? 1 : 2);
        jsonSet (document, "engineVersion", seed % 2 == 0 ? "quorelle-rules-0.1" : "quorelle-rules-0.2");
        seeds.write (quorelle::writeJsonLine (document));
    }
    {
        // An audio source of 120 s that keeps a few of its short-hop onsets.
        Random random (7);
        SessionShape shape;
        shape.candidates = 0;
        shape.featureFrames = 2;
        auto audio = randomAudioSource (random, shape);
        audio.durationSeconds = 120.0;
        audio.tempo = 120.0;
        audio.offset = 0;
        audio.length = 230400;
        keepRandomShortHopOnsets (random, audio, 600);
        seeds.write (quorelle::writeJsonLine (quorelle::sessionToJson (randomSessionWith (random, { audio }, shape))));
    }
    // The default session is its own seed, so the fuzzer starts from a document with nothing in
    // it.
    seeds.write (quorelle::writeJsonLine (quorelle::sessionToJson (quorelle::SessionState())));
    return 0;
}
