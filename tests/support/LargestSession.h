#pragma once

#include "support/SessionFixtures.h"

namespace quorelle::test
{

// The largest session that fits the limits: four audio sources of 360 s (3876
// frames each, the most an audio file gives, and two onset strengths in every
// one of their 15,504 short-hop frames), four MIDI sources sharing the 8192
// notes, a result and 16 ideas of three roles with 2730 notes each and their
// controller lanes.
inline SessionState largestSession()
{
    Random random (2024);
    SessionShape shape;
    shape.featureFrames = 3876;
    shape.fullFeatureFrames = true;
    shape.audioSeconds = 360.0;
    shape.notesPerSource = 2048;
    shape.controlsPerList = 512;
    shape.metaEvents = 16;

    std::vector<Source> sources;
    for (int i = 0; i < 4; ++i)
    {
        auto audio = randomAudioSource (random, shape);
        // 360 s at 120 BPM: 691,200 ticks, within the timeline wherever it starts.
        audio.durationSeconds = 360.0;
        audio.tempo = 120.0;
        audio.length = 691200;
        audio.offset = randomInteger (random, 0, canonicalRegionTicks - audio.length);
        keepRandomShortHopOnsets (random, audio, 1);
        sources.push_back (audio);
        auto midi = randomMidiSource (random, shape);
        midi.notes = randomNotes (random, 2048, midi.length);
        sources.push_back (midi);
    }

    shape.candidates = 16;
    shape.controlsPerList = 1539; // three expression lanes over the whole region
    shape.phraseEntries = 64;
    auto state = randomSessionWith (random, sources, shape);
    fillAllRoles (random, state.composition, 2730, 1539);
    for (auto& candidate : state.candidates)
        fillAllRoles (random, candidate, 2730, 1539);
    return state;
}

} // namespace quorelle::test
