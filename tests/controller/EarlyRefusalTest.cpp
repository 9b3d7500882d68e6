// An import whose sources cannot fit the 8 MiB envelope is refused as soon as
// the sources analysed so far are too large, without waiting for the rest; a
// set that fits is never refused early.

#include "ControllerFixture.h"
#include "session/SessionEnvelope.h"
#include "support/SessionFixtures.h"

#include <atomic>

namespace quorelle::test
{
namespace
{
constexpr int framesPerSource = 8192; // the most a source holds

// Five minutes of audio analysed into the most frames a source holds, with
// values that compress about as badly as real ones: some 1.3 MB each.
Source heavySource (const juce::File& file, int seed)
{
    Random random (static_cast<std::uint64_t> (seed));
    Source source;
    source.path = file.getFullPathName();
    source.name = file.getFileName();
    source.hash = contentHash (file);
    source.kind = audioSourceKind;
    source.tempo = 120.0;
    source.sampleRate = 48000.0;
    source.channels = 2;
    source.durationSeconds = 300.0;
    source.length = 576000;
    for (int i = 0; i < framesPerSource; ++i)
        source.features.push_back (randomFrame (random, i * 300.0 / framesPerSource));
    return source;
}

class EarlyRefusalTest : public ControllerTest
{
protected:
    std::atomic<int> heldImported { 0 };
    std::atomic<int> heldStarted { 0 };

    // "heavy" files import at once; "held" files wait until their import is
    // cancelled, so an import that waited for them would never end.
    void useHeavySources()
    {
        auto engine = standIn.calls();
        engine.importSource = [this] (const juce::File& file, double, const CancelTest& isCancelled, const ParallelFor&)
        {
            if (file.getFileName().startsWith ("held"))
            {
                ++heldStarted;
                const auto until = std::chrono::steady_clock::now() + deadline;
                while (! isCancelled())
                {
                    if (std::chrono::steady_clock::now() > until)
                    {
                        ++heldImported; // the refusal never came
                        break;
                    }
                    std::this_thread::yield();
                }
                throwIfCancelled (isCancelled);
            }
            return heavySource (file, file.getFileName().hashCode());
        };
        made = std::make_unique<SessionController> (*exchange, engine);
    }

    juce::StringArray files (int heavy, int held)
    {
        juce::StringArray names;
        for (int i = 0; i < heavy; ++i)
            names.add (sourceFile ("heavy" + juce::String (i) + ".wav").getFullPathName());
        for (int i = 0; i < held; ++i)
            names.add (sourceFile ("held" + juce::String (i) + ".wav").getFullPathName());
        return names;
    }
};

TEST_F (EarlyRefusalTest, RefusesOnceTheSourcesSoFarCannotFit)
{
    useHeavySources();
    const auto names = files (7, 9);
    expectRefused ([&] (SessionController& c) { c.importFiles (names, 0.0, false); }, envelopeTooLargeToWriteMessage);
    EXPECT_EQ (heldImported.load(), 0);
}

TEST_F (EarlyRefusalTest, CountsTheSourcesAlreadyThereWhenAdding)
{
    useHeavySources();
    const auto first = settle ([&] (SessionController& c) { c.importFiles (files (3, 0), 0.0, false); });
    ASSERT_EQ (first.state->sources.size(), 3u) << first.detail;

    juce::StringArray more;
    for (int i = 0; i < 3; ++i)
        more.add (sourceFile ("heavy-added" + juce::String (i) + ".wav").getFullPathName());
    more.add (sourceFile ("held-added.wav").getFullPathName());
    expectRefused ([&] (SessionController& c) { c.importFiles (more, 0.0, true); }, envelopeTooLargeToWriteMessage);
    EXPECT_EQ (heldImported.load(), 0);
}

TEST_F (EarlyRefusalTest, ImportsASetThatFits)
{
    useHeavySources();
    const auto taken = settle ([&] (SessionController& c) { c.importFiles (files (3, 0), 0.0, false); });
    EXPECT_EQ (taken.detail, "");
    EXPECT_EQ (taken.state->sources.size(), 3u);
    EXPECT_LE (controller().serializedState().getSize(), maxEnvelopeBytes);
}

} // namespace
} // namespace quorelle::test
