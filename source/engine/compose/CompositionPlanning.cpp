/*
 * Pure helpers that derive the parts of a fresh composition plan from the analysis and the
 * request. These parts are the bar length, the enforced scale, the open-fifth fallback, the
 * rhythmic period, the register base shifted by mood, the eight-step motif, and the phrase and
 * tension ticks. planTensions takes the boundaries that planPhrases returns, so phrases come
 * first.
 */
#include "engine/compose/CompositionPlanning.h"

#include "engine/analysis/BarGrid.h"
#include "engine/records/Enumerations.h"
#include "engine/compose/Families.h"
#include "engine/compose/ScaleTables.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>
#include <cmath>

namespace quorelle
{
namespace
{
// The detected mode is enforced at this confidence, or at the lower level below when the source is
// not audio only.
constexpr double confidentModeLevel = 0.55;
constexpr double confidentModeLevelWithMidi = 0.45;
constexpr double confirmedTonicLevel = 0.6;
// The shortest rhythmic period taken from the analysed loop.
constexpr std::int64_t shortestLoopTicks = 160;
// Bounds for the register base; planRegisterBase clamps into 36..66.
constexpr int lowestRegisterBase = 36;
constexpr int highestRegisterBase = 66;
// An analysed phrase start is kept only where its bar's salience exceeds this level.
constexpr double salientBarLevel = 0.3;

int wrapPitchClass (int value) noexcept
{
    return (value % 12 + 12) % 12;
}
} // namespace

// Beats times ticks per beat of the first bar, so 4 beats of 480 ticks give 1920.
std::int64_t composerBarTicks (const TrackDna& analysis)
{
    if (analysis.bars.empty())
        return ticksPer44Bar;
    const auto& first = analysis.bars.front();
    return first.beats * first.ticksPerBeat;
}

int effectiveScaleFor (const TrackDna& analysis, int requestedScale)
{
    if (requestedScale >= 1)
        return requestedScale;
    // With confidence 0.5, a non-audio-only analysis enforces its mode but an audio-only one falls
    // back to Auto. A mode below 1 always gives Auto.
    const bool confident = analysis.modeConfidence >= confidentModeLevel ||
                           (analysis.modeConfidence >= confidentModeLevelWithMidi && ! analysis.audioOnly);
    return analysis.mode >= 1 && confident ? analysis.mode : Scale::Auto;
}

bool usesOpenFifths (const TrackDna& analysis, int requestedScale)
{
    return analysis.audioOnly && analysis.tonicConfidence < confirmedTonicLevel && requestedScale == Scale::Auto;
}

// Family 0 following the source uses the analysed loop. Other families following the source use
// their own period. Any other feel uses the feel's period for the family.
std::int64_t planRhythmPeriod (const TrackDna& analysis, int family, int rhythmFeel)
{
    if (family == 0 && rhythmFeel == RhythmFeel::FollowSource)
        return std::max (analysis.loopTicks, shortestLoopTicks);
    if (rhythmFeel == RhythmFeel::FollowSource)
        return familyTraits (family).rhythmPeriodTicks;
    return feelRhythmPeriodTicks (rhythmFeel, family);
}

// Moods other than the four listed give 0 whatever the blend. The blend is clamped to 0..1, so the
// shift never exceeds the mood's full amount.
int moodShiftSemitones (int mood, float moodBlend)
{
    int semitones = 0;
    switch (mood)
    {
    case MoodProfile::Deep:
        semitones = -7;
        break;
    case MoodProfile::Hypnotic:
        semitones = -2;
        break;
    case MoodProfile::Mystic:
        semitones = 4;
        break;
    case MoodProfile::Transcendent:
        semitones = 7;
        break;
    default:
        return 0;
    }
    // llround rounds halves away from zero (0.625 x 4 gives 3, 0.25 x -2 gives -1).
    return static_cast<int> (std::llround (static_cast<double> (std::clamp (moodBlend, 0.0f, 1.0f)) * semitones));
}

// The first free register is rounded down to its octave. With offset 0, free register 50, shift 3
// and tonic 2: 0 + 48 + 3 + 2 = 53, already inside 36..66.
int planRegisterBase (const TrackDna& analysis, int family, int moodShift)
{
    const int base = familyTraits (family).registerOffsetSemitones + (analysis.freeRegisters[0] / 12) * 12 + moodShift +
                     analysis.tonic;
    return std::clamp (base, lowestRegisterBase, highestRegisterBase);
}

std::array<int, 8> planMotif (const TrackDna& analysis, int family, int effectiveScale, bool identity, bool openFifths)
{
    const auto& degrees = familyTraits (family).motifDegrees;
    const auto intervals = scaleIntervals (effectiveScale);
    const auto& roots = analysis.cycleRoots;
    std::array<int, 8> motif {};
    for (std::size_t k = 0; k < motif.size(); ++k)
    {
        int value = 0;
        if (roots.empty())
            value = intervals[static_cast<std::size_t> (degrees[k]) % intervals.size()];
        else
            value = wrapPitchClass (roots[(k + static_cast<std::size_t> (family)) % roots.size()] - analysis.tonic);
        if (! identity)
            value = (12 - value) % 12;
        if (openFifths)
            value = k % 3 == 1 ? 7 : 0;
        motif[k] = value;
    }
    return motif;
}

std::vector<std::int64_t> planPhrases (const TrackDna& analysis, std::int64_t phraseTicks)
{
    const auto length = analysis.length;
    std::vector<std::int64_t> phrases;
    // With length 7680 and phraseTicks 3840 this gives 0 and 3840; the length is appended below.
    for (std::int64_t tick = 0; tick < length; tick += phraseTicks)
    {
        phrases.push_back (tick);
        if (phraseTicks <= 0)
            break; // a zero bar cannot come from the analysis; never loop on one
    }
    if (! analysis.bars.empty())
        for (const auto start : analysis.phraseStarts)
        {
            // Starts at or before 0 or at or past the end are already covered by the regular
            // boundaries.
            if (start <= 0 || start >= length)
                continue;
            const auto& bar = analysis.bars[barIndexAt (analysis.bars, start)];
            if (static_cast<double> (bar.salience) > salientBarLevel)
                phrases.push_back (start);
        }
    phrases.push_back (length);
    // Sorting and dropping repeats merge analysed starts that fall on a regular boundary.
    std::sort (phrases.begin(), phrases.end());
    phrases.erase (std::unique (phrases.begin(), phrases.end()), phrases.end());
    return phrases;
}

std::vector<std::int64_t> planTensions (const std::vector<std::int64_t>& phrases, std::int64_t phraseTicks,
                                        std::int64_t barTicks)
{
    std::vector<std::int64_t> tensions;
    // For phrases 0, 3840, 5000 with phraseTicks 3840 and a 1920-tick bar, the lead is 1920 and
    // the tensions are 1920 and max(3840, 3080) = 3840. There is one tension per adjacent pair of
    // boundaries.
    const auto lead = std::min (phraseTicks / 2, barTicks);
    for (std::size_t j = 1; j < phrases.size(); ++j)
        tensions.push_back (std::max (phrases[j - 1], phrases[j] - lead));
    return tensions;
}

} // namespace quorelle
