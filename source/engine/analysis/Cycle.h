#pragma once

#include "engine/records/AnalysisRecords.h"
#include "engine/records/Events.h"

#include <vector>

namespace quorelle
{

// Orders the combined notes by start, then pitch (stable, so equal notes keep
// the order of the sources).
void sortByStartThenPitch (std::vector<Note>& notes);

// The recurring figure and loop: from the main melodic line when there is one
// (`cycleRoots`, `cycleSteps`, `loopTicks`, `grooveConfidence`), else from the
// rhythm of `onsetProfile` alone. `notes` are sorted by start, then pitch.
void findCycle (const std::vector<Note>& notes, TrackDna& dna);

} // namespace quorelle
