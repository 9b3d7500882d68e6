#pragma once

// Sessions of several sources and saved ideas, for the workspace's tests and
// pictures: the editor's loop and pulse, a bass line added the way ADD FILES
// adds it, and ideas composed one after another.

#include "support/EditorSessions.h"

namespace quorelle::test
{

// A one-bar-repeating bass line in A over 16 bars, as a MIDI file.
inline juce::File writeBassLine (const ScratchFolder& folder)
{
    std::vector<Note> notes;
    for (std::int64_t eighth = 0; eighth < 16 * 8; ++eighth)
        notes.push_back (note (eighth * 480, eighth * 480 + 360, eighth % 8 == 4 ? 40 : 33, 100, 2));
    return folder.write ("Bass.mid",
                         midiFileBytes (notes, { makeTempoEvent (0, 500000), makeMeterEvent (0, 4, 2) }));
}

// Loop.mid, Pulse.wav and Bass.mid, in that order.
inline void importThreeSources (QuorelleProcessor& processor, const ScratchFolder& folder)
{
    importLoopAndPulse (processor, folder);
    const auto bass = writeBassLine (folder);
    const auto before = processor.controller.currentRevision();
    processor.controller.importFiles ({ bass.getFullPathName() }, 0.0, true);
    waitForCommit (processor, before);
}

// Composes `count` saved ideas: one Generate, then NEW IDEA for the rest.
inline void composeIdeas (QuorelleProcessor& processor, int voices, int count)
{
    composeRoles (processor, voices);
    for (int i = 1; i < count; ++i)
    {
        Intent intent;
        processor.readIntent (intent);
        const auto before = processor.controller.currentRevision();
        processor.controller.generate (intent, Operation::NewIdea, -1);
        waitForCommit (processor, before);
    }
}

} // namespace quorelle::test
