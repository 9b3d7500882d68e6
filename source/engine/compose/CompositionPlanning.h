#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/CompositionRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorelle
{

// The pieces a fresh composition plan is built from, each a pure function of
// the analysis and the request.

// The composer's bar: the first bar's length (later meter changes are not
// followed), or a 4/4 bar when the analysis has no bars.
std::int64_t composerBarTicks (const TrackDna& analysis);

// The scale actually enforced: a forced request as it is; for Auto the detected
// mode when it is confident enough (0.55, or 0.45 with a MIDI source in the set),
// else 0 (nothing enforced).
int effectiveScaleFor (const TrackDna& analysis, int requestedScale);

// Audio only, an unconfirmed centre (confidence below 0.6) and no requested
// scale: pitches are then held to the tonic and the fifth.
bool usesOpenFifths (const TrackDna& analysis, int requestedScale);

// The rhythmic cycle for a family and rhythm feel; Follow Source in family 0
// follows the analysed loop, but never below 160 ticks.
std::int64_t planRhythmPeriod (const TrackDna& analysis, int family, int rhythmFeel);

// How far the mood moves the register, in semitones (halves away from zero).
int moodShiftSemitones (int mood, float moodBlend);

// The roles' base note: family offset + the octave of the first free register +
// the mood shift + the tonic, held to 36..66.
int planRegisterBase (const TrackDna& analysis, int family, int moodShift);

// Eight motif steps in 0..11: from the analysed figure when there is one, else
// the family's degrees in the effective scale; inverted without identity, and
// root/fifth only under open fifths.
std::array<int, 8> planMotif (const TrackDna& analysis, int family, int effectiveScale, bool identity, bool openFifths);

// Phrase boundaries: every phraseTicks from 0, the analysed phrase starts that
// open a salient bar, and the region end; ascending without repeats.
std::vector<std::int64_t> planPhrases (const TrackDna& analysis, std::int64_t phraseTicks);

// One tension tick per phrase: half a phrase (at most a bar) before its end,
// never before its start.
std::vector<std::int64_t> planTensions (const std::vector<std::int64_t>& phrases, std::int64_t phraseTicks,
                                        std::int64_t barTicks);

} // namespace quorelle
