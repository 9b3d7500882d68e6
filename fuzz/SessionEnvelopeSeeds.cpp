// Writes the starting corpus of the envelope fuzzer: envelopes with and without
// history, the plain form, and the damaged cases the unit tests cover.

#include "SeedFolder.h"
#include "session/JsonLineWriter.h"
#include "session/SessionEnvelope.h"
#include "session/SessionJsonWriter.h"
#include "support/GzipFixtures.h"
#include "support/SessionFixtures.h"
#include "support/SessionJsonEditing.h"

#include <juce_cryptography/juce_cryptography.h>

int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    if (! seeds.isReady())
        return 1;

    using namespace quorelle::test;
    const auto small = [] (std::uint64_t seed)
    {
        Random random (seed);
        SessionShape shape;
        shape.midiSources = 1;
        shape.audioSources = seed % 2 == 0 ? 1 : 0;
        shape.candidates = 1;
        shape.notesPerSource = 3;
        shape.notesPerRole = 2;
        shape.controlsPerList = 1;
        shape.featureFrames = 2;
        shape.metaEvents = 2;
        shape.phraseEntries = 2;
        return randomSession (random, shape);
    };

    seeds.write (quorelle::writeSessionEnvelope (quorelle::SessionState(), {}, {}));
    seeds.write (quorelle::writeSessionEnvelope (small (1), {}, {}));
    seeds.write (quorelle::writeSessionEnvelope (small (2), { small (3) }, { small (4) }));

    // The older plain form.
    const juce::String json (quorelle::writeJsonLine (quorelle::sessionToJson (small (5))));
    auto* plain = new juce::DynamicObject();
    const juce::var plainEnvelope (plain);
    plain->setProperty ("payload", json);
    plain->setProperty ("sha256", juce::SHA256 (json.toUTF8()).toHexString());
    seeds.write (quorelle::writeJsonLine (plainEnvelope));

    // A payload that inflates far, with a correct checksum.
    seeds.write (envelopeBytes (checksummedEnvelope (gzipWithBlanks ("{}", 1 << 22))));
    return 0;
}
