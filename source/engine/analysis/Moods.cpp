/*
 * Turns the groove, note-flow and audio-frame measures into scored mood tags. Each tag is kept
 * only above the minimum score and is stored capped. `moodConfidence` is then the highest stored
 * score. A separate call appends the standing notes to the warnings.
 */
#include "engine/analysis/Moods.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr double longNotesBeats = 1.0;
constexpr double spaciousPerBeat = 0.25;
constexpr double maxSpacious = 0.72;
constexpr double spaciousDensityOffset = 3.0;
constexpr double audioMeanScale = 3.0;
constexpr double deepShare = 0.68;
constexpr double maxEnergetic = 0.72;
} // namespace

void addMoodTag (TrackDna& dna, const char* tag, const char* origin, double score)
{
    if (score > minMoodScore)
        dna.moods.push_back ({ tag, origin, static_cast<float> (std::min (score, maxMoodScore)) });
}

void estimateMoods (const AnalysisEvidence& evidence, TrackDna& dna)
{
    addMoodTag (dna, "Hypnotic", "repeated onset/interval evidence", dna.grooveConfidence);
    // Long notes (mean over one beat) score 0.25 per beat, up to 0.72. Otherwise the score falls
    // with density: 1 onset per beat gives 1 / 4 = 0.25 and is kept, while 2 give 0.2 and are
    // dropped.
    addMoodTag (dna, "Spacious", "duration/density evidence",
                dna.meanDuration > longNotesBeats ? std::min (dna.meanDuration * spaciousPerBeat, maxSpacious)
                                                  : 1.0 / (dna.density + spaciousDensityOffset));
    // Frame means need at least one frame; without audio there is no Deep or Energetic tag.
    if (evidence.frameCount > 0.0)
    {
        const auto meanFlatness = evidence.flatnessSum / evidence.frameCount;
        const auto meanCentroid = evidence.centroidSum / evidence.frameCount;
        const auto meanLevel = evidence.levelSum / evidence.frameCount;
        // Each factor falls as the mean flatness or centroid rises, reaching 0 at a mean of 1/3:
        // flatness 0.1 and centroid 0.1 give 0.7 * 0.7 * 0.68 ≈ 0.33.
        addMoodTag (dna, "Deep", "HPSS brightness/tonal evidence (heuristic)",
                    (1.0 - std::min (audioMeanScale * meanFlatness, 1.0)) *
                        (1.0 - std::min (audioMeanScale * meanCentroid, 1.0)) * deepShare);
        addMoodTag (dna, "Energetic", "audio RMS evidence (heuristic)",
                    std::min (audioMeanScale * meanLevel, maxEnergetic));
    }

    // Stays 0 when no tag passed the minimum.
    dna.moodConfidence = 0.0;
    for (const auto& mood : dna.moods)
        dna.moodConfidence = std::max (dna.moodConfidence, static_cast<double> (mood.score));
}

void appendClosingNotes (std::size_t sourceCount, TrackDna& dna)
{
    dna.warnings.add (moodEstimateNote);
    if (dna.audioOnly)
        dna.warnings.add (audioTranscriptionNote);
    if (sourceCount > 1)
        dna.warnings.add (stemOffsetNote);
}

} // namespace quorelle
