/*
 * Adds every source's notes and audio frames into the bars and harmony already laid by
 * buildBarGrid, and counts onsets and sustained audio segments into AnalysisEvidence. Each source
 * passes through countAudioPulse, addNotes and addFrames in turn. Notes are placed at their tick
 * plus the source offset. Frames are placed by converting seconds through the tempo prefix table,
 * starting from the source's own start. Everything stays a raw sum here; summariseBars later
 * scales energy and grids against their peaks.
 */
#include "engine/analysis/BarEvidence.h"

#include "engine/analysis/BarGrid.h"
#include "engine/features/FramePlacement.h"
#include "engine/features/SourceOnsets.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>

namespace quorelle
{
namespace
{
constexpr double maxVelocity = 127.0;
// Below this pitch a note counts as a percussive hit as well.
constexpr int percussivePitchLimit = 45;
constexpr double energyPerTickVelocity = 121920.0; // 960 ticks x 127
constexpr float pulseOnsetThreshold = 0.08f;
// A sustained segment is a run of frames louder than 40% of the loudest frame RMS of that source,
// so a peak of 0.5 gives a threshold of 0.2.
constexpr float segmentLevelShare = 0.4f;
constexpr double secondsPerMinute = 60.0;

// Onset peaks of one audio source and the sustained passages of its frames.
void countAudioPulse (const Source& source, double bpm, AnalysisEvidence& evidence)
{
    evidence.onsetCount += static_cast<double> (onsetPeaksOf (source, pulseOnsetThreshold).size());

    const auto& frames = source.features;
    if (frames.empty())
        return;

    float loudest = frames.front().rms;
    for (const auto& frame : frames)
        loudest = std::max (loudest, frame.rms);
    const auto threshold = segmentLevelShare * loudest;

    bool segmentOpen = false;
    double segmentStart = 0.0;
    const auto last = frames.size() - 1;
    for (std::size_t j = 0; j < frames.size(); ++j)
    {
        const auto& frame = frames[j];
        if (frame.rms > threshold && ! segmentOpen)
        {
            segmentOpen = true;
            segmentStart = frame.time;
        }
        // A segment also closes on the last frame, so one still open at the end is counted. At 120
        // BPM, a segment rising at 2.0 s and falling at 3.5 s adds (3.5 - 2.0) x 120 / 60 = 3
        // beats.
        if (segmentOpen && (frame.rms <= threshold || j == last))
        {
            segmentOpen = false;
            evidence.segmentBeats += (frame.time - segmentStart) * bpm / secondsPerMinute;
            evidence.segmentCount += 1.0;
        }
    }
}

void addNotes (const Source& source, TrackDna& dna, AnalysisEvidence& evidence)
{
    auto& bars = dna.bars;
    for (const auto& note : source.notes)
    {
        const auto start = note.start + source.offset;
        const auto end = note.end + source.offset;
        // barIndexAt gives bar 0 for ticks before the first bar and the last bar for later ones,
        // and cellInBar clamps the cell, so a shifted note outside the grid lands in an edge cell.
        const auto index = barIndexAt (bars, start);
        auto& bar = bars[index];
        const auto cell = static_cast<std::size_t> (cellInBar (bar, start));
        // Velocity 127 gives level 1 and 64 about 0.5.
        const auto level = static_cast<float> (note.velocity / maxVelocity);
        const auto duration = note.end - note.start;

        bar.onsetGrid[cell] += level;
        // A drum-channel note and any note below pitch 45 both count as percussive, so a pitch-36
        // note on a melodic channel adds to both grids.
        if (note.channel == drumChannel || note.pitch < percussivePitchLimit)
            bar.percussiveGrid[cell] += level;

        const auto band = static_cast<std::size_t> (registerBandOf (note.pitch));
        const auto beats = static_cast<double> (duration) / static_cast<double> (ticksPerQuarter);
        bar.registerBands[band] += static_cast<float> (beats);
        evidence.registerTotals[band] += beats;
        // A 960-tick note at velocity 127 adds exactly 1 to the bar's energy.
        bar.energy += static_cast<float> (static_cast<double> (duration) * note.velocity / energyPerTickVelocity);
        evidence.onsetCount += 1.0;

        // Drum notes have already counted for onsets, register and energy, but they never add to
        // harmony.
        if (note.channel == drumChannel)
            continue;
        const auto pitchClass = static_cast<std::size_t> (pitchClassOf (note.pitch));
        // The chroma weight is split over every bar the note spans by ticks of overlap times
        // level. A velocity-127 note from tick 1800 to 2100 across a bar line at 1920 adds 120 to
        // one bar and 180 to the next.
        for (auto i = index; i < bars.size() && bars[i].start < end; ++i)
        {
            const auto overlap = std::min (bars[i].end, end) - std::max (bars[i].start, start);
            dna.harmony[i].chroma[pitchClass] += static_cast<float> (
                static_cast<double> (std::max<std::int64_t> (overlap, 0)) * note.velocity / maxVelocity);
        }
    }
}

void addFrames (const Source& source, const TempoPrefixTable& timeline, TrackDna& dna, AnalysisEvidence& evidence)
{
    if (source.features.empty())
        return;

    // The start of the source is the same for every frame: found once.
    const auto sourceStart = timeline.secondsAtTick (source.offset);
    // Clamped to the final tick, so frames past the analysed length fall in the last bar.
    const auto tickAt = [&] (double seconds)
    { return std::min (timeline.tickAtSeconds (sourceStart + seconds), dna.length - 1); };
    // The member pointer chooses the grid, so one loop sends whole-band onsets to onsetGrid and
    // low-band onsets to percussiveGrid.
    const auto addOnsets = [&] (OnsetBand band, std::array<float, gridCellsPerBar> Bar::*grid)
    {
        for (const auto& piece : sourceOnsetEvidence (source, band))
        {
            const auto tick = tickAt (piece.seconds);
            auto& bar = dna.bars[barIndexAt (dna.bars, tick)];
            (bar.*grid)[static_cast<std::size_t> (cellInBar (bar, tick))] += piece.strength;
        }
    };
    addOnsets (OnsetBand::whole, &Bar::onsetGrid);
    addOnsets (OnsetBand::low, &Bar::percussiveGrid);

    for (const auto& frame : source.features)
    {
        const auto tick = tickAt (frameEvidenceSeconds (frame, source.durationSeconds));
        const auto index = barIndexAt (dna.bars, tick);
        auto& bar = dna.bars[index];
        auto& harmony = dna.harmony[index];
        bar.energy += frame.rms;
        for (std::size_t k = 0; k < 12; ++k)
        {
            // The bass chroma is added on top of the full chroma, giving low pitch classes extra
            // weight when the bar's root is chosen.
            harmony.chroma[k] += frame.chroma[k] + frame.bassChroma[k];
            bar.registerBands[k] += frame.registerBands[k];
            evidence.registerTotals[k] += frame.registerBands[k];
        }
    }
}
} // namespace

void gatherBarEvidence (const std::vector<Source>& sources, const TempoPrefixTable& timeline, TrackDna& dna,
                        AnalysisEvidence& evidence)
{
    // With no bars nothing is counted, not even the audio onsets and segments.
    if (dna.bars.empty())
        return;

    for (const auto& source : sources)
    {
        countAudioPulse (source, dna.bpm, evidence);
        addNotes (source, dna, evidence);
        addFrames (source, timeline, dna, evidence);
    }
}

} // namespace quorelle
