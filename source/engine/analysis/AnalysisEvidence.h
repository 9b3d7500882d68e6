#pragma once

#include "engine/records/Events.h"

#include <array>
#include <vector>

namespace quorelle
{

// What the stages of one analysis hand on to the later ones; local to one call.
struct AnalysisEvidence
{
    std::vector<Note> combinedNotes; // every pitched note of every source, moved by its source's offset
    double totalNoteLength = 0.0;    // ticks, over combinedNotes
    std::array<double, 12> bassWeights {};
    double frameCount = 0.0;
    double claritySum = 0.0;
    double centroidSum = 0.0;
    double flatnessSum = 0.0;
    double levelSum = 0.0;

    std::array<double, 12> registerTotals {}; // beats of notes and band energy of frames
    double onsetCount = 0.0;
    double segmentCount = 0.0; // sustained audio segments
    double segmentBeats = 0.0;
};

// Pitch class of a MIDI pitch.
constexpr int pitchClassOf (int pitch) noexcept
{
    return ((pitch % 12) + 12) % 12;
}

} // namespace quorelle
