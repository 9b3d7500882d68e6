#pragma once

#include "controller/ControllerFixture.h"
#include "session/SessionEnvelope.h"
#include "support/SourceFixtures.h"

namespace quorelle::test
{

// Four bars of a C major figure as a real MIDI file, which the real engine
// imports, analyses and composes for.
inline Bytes smallMidiFixture()
{
    return midiFileBytes (joined ({ evenNotes (16, 960, 480, 60), evenNotes (8, 1920, 960, 64, 480),
                                    evenNotes (4, 3840, 1920, 67, 0), evenNotes (4, 3840, 960, 48, 0) }));
}

// `envelope` with one hex digit of its checksum changed: its restore fails with
// "Session encoding or checksum invalid.".
inline juce::MemoryBlock withDamagedChecksum (const juce::MemoryBlock& envelope)
{
    auto text = envelope.toString();
    const auto at = text.indexOf ("\"sha256\":\"") + 12;
    text = text.replaceSection (at, 1, text[at] == 'a' ? "b" : "a");
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

class RestoreTest : public ControllerTest
{
protected:
    void SetUp() override { useRealEngine(); }

    juce::File fixtureFile (const juce::String& name = "fixture.mid")
    {
        return folder.write (name, smallMidiFixture());
    }

    // An import of the fixture and one generate: a session with a result.
    void importAndGenerate (const juce::File& file)
    {
        const auto imported =
            settle ([&] (SessionController& c) { c.importFiles ({ file.getFullPathName() }, 0.0, false); });
        ASSERT_TRUE (imported.state->sources.size() == 1u) << imported.status << " " << imported.detail;
        const auto generated = generateOnce (2);
        ASSERT_TRUE (generated.state->hasResult) << generated.status << " " << generated.detail;
    }

    SessionSnapshot restoreInto (SessionController& target, const juce::MemoryBlock& envelope,
                                 std::function<void()> done = {})
    {
        const auto before = target.currentRevision();
        target.restore (envelope, std::move (done));
        const auto until = std::chrono::steady_clock::now() + deadline;
        for (;;)
        {
            auto taken = target.snapshot();
            if (! taken.busy && taken.revision > before + 1)
                return taken;
            if (std::chrono::steady_clock::now() > until)
            {
                ADD_FAILURE() << "the restore did not settle";
                return taken;
            }
            std::this_thread::yield();
        }
    }

    // A second controller of its own, to restore into.
    SessionController& fresh()
    {
        if (! other)
            other = std::make_unique<SessionController> (*otherExchange);
        return *other;
    }

    std::unique_ptr<PlaybackExchange> otherExchange = std::make_unique<PlaybackExchange>();
    std::unique_ptr<SessionController> other;
};

} // namespace quorelle::test
