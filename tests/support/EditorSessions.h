#pragma once

// Sessions for the editor's pictures and benchmarks, reached the way a user
// reaches them: fixture files imported through the controller, then composed.

#include "plugin/QuorelleProcessor.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"
#include "support/SourceFixtures.h"

#include <juce_events/juce_events.h>

#include <stdexcept>

namespace quorelle::test
{

// Runs the message loop until the controller has published a revision after
// `since` and is idle again; throws after a minute.
inline void waitForCommit (QuorelleProcessor& processor, std::uint64_t since)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    for (;;)
    {
        const auto snapshot = processor.controller.snapshot();
        if (snapshot.revision > since && ! snapshot.busy)
        {
            if (snapshot.detail.isNotEmpty())
                throw std::runtime_error (snapshot.detail.toStdString());
            return;
        }
        if (juce::Time::getMillisecondCounter() > deadline)
            throw std::runtime_error ("the controller did not finish in time");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

// A 16-bar MIDI loop and eight seconds of clicks over a low tone at 120 BPM.
inline void importLoopAndPulse (QuorelleProcessor& processor, const ScratchFolder& folder)
{
    const auto loop = sixteenBarLoop();
    const auto midi =
        folder.write ("Loop.mid", midiFileBytes (loop.notes, { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) }));
    auto pulse = clickTrack (120.0, 8.0, 44100.0);
    addSine (pulse, 110.0, 0.2f);
    const auto wav = folder.write ("Pulse.wav", wavBytes (pulse));

    const auto before = processor.controller.currentRevision();
    processor.controller.importFiles ({ midi.getFullPathName(), wav.getFullPathName() }, 0.0, false);
    waitForCommit (processor, before);
}

inline void setChoice (QuorelleProcessor& processor, const char* id, int index)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (index)));
}

inline void composeRoles (QuorelleProcessor& processor, int voices)
{
    setChoice (processor, "generate.voice_count", voices - 1);
    Intent intent;
    processor.readIntent (intent);
    const auto before = processor.controller.currentRevision();
    processor.controller.generate (intent, Operation::Generate, -1);
    waitForCommit (processor, before);
}

} // namespace quorelle::test
