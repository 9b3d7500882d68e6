#include "engine/analysis/SourceAlignment.h"

#include "engine/support/Checks.h"
#include "engine/support/DecimalText.h"
#include "engine/support/SourceFile.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
constexpr double minHostBpm = 20.0;
constexpr double uncertainPulseConfidence = 0.6;

// hash:offset:roleHint; — names and paths stay out, so a moved or renamed file
// with the same content at the same place analyses the same.
juce::String hashLabel (const Source& source)
{
    return source.hash + ":" + juce::String (decimalText (source.offset)) + ":" + source.roleHint + ";";
}

bool isPlacedThroughTempoMap (const Source& source)
{
    return source.kind == audioSourceKind && source.durationSeconds > 0.0;
}

// Extent of the source from its offset (which is at least 0 here).
std::int64_t extentOf (const Source& source, std::int64_t audioEndTick)
{
    return isPlacedThroughTempoMap (source) ? audioEndTick - source.offset : source.length;
}

void checkTempoAgreement (const Source& source, TrackDna& dna)
{
    if (source.tempo > 0.0 && std::abs (source.tempo - dna.bpm) > tempoConflictBpm)
    {
        dna.tempoConflict = true;
        addWarningOnce (dna, sourceTempoConflictWarning);
    }
    if (source.kind == audioSourceKind && source.hostTempo >= minHostBpm &&
        source.tempoConfidence < uncertainPulseConfidence)
        addWarningOnce (dna, uncertainPulseWarning);
    if (source.hasTempoMeta && source.hostTempo >= minHostBpm &&
        std::abs (source.hostTempo - source.tempo) > tempoConflictBpm)
    {
        dna.tempoConflict = true;
        addWarningOnce (dna, hostMidiTempoConflictWarning);
    }
}
} // namespace

void addWarningOnce (TrackDna& dna, const char* text)
{
    const juce::String warning (text);
    if (! dna.warnings.contains (warning))
        dna.warnings.add (warning);
}

void alignSources (const std::vector<Source>& sources, double tempoOverride, const TempoPrefixTable& timeline,
                   TrackDna& dna)
{
    dna.overview.fill (0.0f);
    juce::String hashText;
    std::size_t noteCount = 0;
    double harmonicRatioSum = 0.0;

    for (const auto& source : sources)
    {
        hashText += hashLabel (source);

        // The audio end comes first: placing it can fail on its own. The offset is
        // tested before any sum with it, so no extreme value can overflow.
        const auto audioEndTick =
            isPlacedThroughTempoMap (source) ? timeline.ticksAfterSeconds (source.durationSeconds, source.offset) : 0;
        require (source.offset >= 0, alignmentLimitMessage);
        const auto extent = extentOf (source, audioEndTick);
        require (extent >= 1 && extent <= canonicalRegionTicks - source.offset, alignmentLimitMessage);
        dna.length = std::max (dna.length, source.offset + extent);

        noteCount += source.notes.size();
        require (noteCount <= maxCombinedNotes, combinedNoteLimitMessage);

        if (source.kind == midiSourceKind)
            dna.audioOnly = false;
        harmonicRatioSum += source.harmonicRatio;

        for (std::size_t cell = 0; cell < dna.overview.size(); ++cell)
            dna.overview[cell] = std::max (dna.overview[cell], source.waveform[cell]);

        // An explicit BPM settles every tempo question.
        if (tempoOverride == 0.0)
            checkTempoAgreement (source, dna);
    }

    dna.harmonicRatio = harmonicRatioSum / static_cast<double> (sources.size());
    dna.hash = contentHash (hashText.toRawUTF8(), hashText.getNumBytesAsUTF8());
}

} // namespace quorelle
