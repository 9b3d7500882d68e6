// The floor under the envelope size that lets an import refuse early must never
// pass the size of the envelope really written, or a set that fits would be
// refused. Sources that repeat each other are the hardest case: deflating them
// together is where matches across sources could save the most.

#include "session/EnvelopeSizeFloor.h"
#include "session/SessionEnvelope.h"
#include "support/SessionFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

TEST (EnvelopeSizeFloor, StaysBelowTheEnvelopeWritten)
{
    struct Case
    {
        std::uint64_t seed;
        int audioSources;
        int frames;
        bool repeated; // every source the same as the first
    };
    const Case cases[] = { { 1, 1, 200, false }, { 2, 4, 1500, false }, { 3, 3, 3000, true }, { 4, 6, 1500, false } };
    for (const auto& c : cases)
    {
        Random random (c.seed);
        SessionShape shape;
        shape.midiSources = 1;
        shape.audioSources = c.audioSources;
        shape.featureFrames = c.frames;
        shape.fullFeatureFrames = true;
        auto state = randomSession (random, shape);
        if (c.repeated)
            for (auto& source : state.sources)
                source = state.sources.front();

        EnvelopeSizeFloor floor;
        for (const auto& source : state.sources)
            floor.add (source);
        const auto envelope = writeSessionEnvelope (state, {}, {});
        EXPECT_LT (floor.envelopeBytes(), envelope.getSize()) << c.seed;
        // And close enough to be of use: within its margins (about 90 KiB of text
        // per source) and a tenth for the rest of the session.
        EXPECT_GT (floor.envelopeBytes() + state.sources.size() * 100 * 1024, envelope.getSize() * 9 / 10) << c.seed;
    }
}

TEST (EnvelopeSizeFloor, CountsDeflatedSourcesLessTheirMargins)
{
    EnvelopeSizeFloor floor;
    EXPECT_EQ (floor.envelopeBytes(), 0u);
    floor.addDeflated (10 * 1024, 1); // all margin
    EXPECT_EQ (floor.envelopeBytes(), 0u);
    floor.addDeflated (6 * 1024 * 1024, 2);
    EXPECT_FALSE (floor.exceeds (maxEnvelopeBytes));
    floor.addDeflated (2 * 1024 * 1024, 1);
    EXPECT_TRUE (floor.exceeds (maxEnvelopeBytes));
}

} // namespace
