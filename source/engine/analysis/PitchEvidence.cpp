/*
 * Adds every source's pitch evidence into the analysis. Notes are moved onto the shared timeline
 * by the source offset and add duration-times-velocity weight to their pitch class, with extra
 * bass weight below pitch 60. Audio frames add chroma scaled to note ticks and add to the frame
 * sums. Nothing is cleared first, so the weights and sums build up over the sources in order.
 */
#include "engine/analysis/PitchEvidence.h"

namespace quorelle
{
namespace
{
// Notes below this pitch count as bass, the lower the more.
constexpr int bassPitchLimit = 60;
constexpr double bassWeightTop = 72.0;
constexpr double bassWeightSpan = 24.0;
constexpr double maxVelocity = 127.0;
// A frame's chroma weighs like a quarter of a beat of notes, its bass like half a beat.
constexpr double chromaWeightTicks = 240.0;
constexpr double bassChromaWeightTicks = 480.0;

void addNotes (const Source& source, TrackDna& dna, AnalysisEvidence& evidence)
{
    for (const auto& note : source.notes)
    {
        // Drum-channel notes are skipped entirely: they join neither the combined notes nor any
        // weight.
        if (note.channel == drumChannel)
            continue;

        evidence.combinedNotes.push_back (
            { note.start + source.offset, note.end + source.offset, note.pitch, note.velocity, note.channel });
        const auto duration = static_cast<double> (note.end - note.start);
        // A full-velocity note of 480 ticks weighs 480; at velocity 64 it weighs about 242.
        const auto weight = duration * note.velocity / maxVelocity;
        const auto pitchClass = pitchClassOf (note.pitch);
        dna.pitchClassWeights[static_cast<std::size_t> (pitchClass)] += weight;
        // Bass weight grows as pitch falls: pitch 48 adds (72 - 48) / 24 = 1 times its weight,
        // pitch 36 adds 1.5 times, and pitch 59 about 0.54.
        if (note.pitch < bassPitchLimit)
            evidence.bassWeights[static_cast<std::size_t> (pitchClass)] +=
                (bassWeightTop - note.pitch) * weight / bassWeightSpan;
        evidence.totalNoteLength += duration;
    }
}

void addFrames (const Source& source, TrackDna& dna, AnalysisEvidence& evidence)
{
    for (const auto& frame : source.features)
    {
        evidence.frameCount += 1.0;
        evidence.claritySum += frame.clarity;
        evidence.centroidSum += frame.centroid;
        evidence.flatnessSum += frame.flatness;
        evidence.levelSum += frame.rms;
        for (std::size_t k = 0; k < 12; ++k)
        {
            dna.pitchClassWeights[k] += frame.chroma[k] * chromaWeightTicks;
            evidence.bassWeights[k] += frame.bassChroma[k] * bassChromaWeightTicks;
        }
    }
}
} // namespace

void gatherPitchEvidence (const std::vector<Source>& sources, TrackDna& dna, AnalysisEvidence& evidence)
{
    for (const auto& source : sources)
    {
        addNotes (source, dna, evidence);
        addFrames (source, dna, evidence);
    }
}

} // namespace quorelle
