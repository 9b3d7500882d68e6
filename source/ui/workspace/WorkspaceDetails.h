#pragma once

// The plain-text report of the workspace's large text area. The system keeps
// no log: this text and the exported metadata are where a user reads what the
// analysis found and how a result was made.

#include "engine/records/AnalysisRecords.h"
#include "engine/records/CompositionRecords.h"
#include "engine/records/SourceRecords.h"

#include <juce_core/juce_core.h>

namespace quorelle::ui
{

// The event table stops here per role; the exported metadata has every note.
inline constexpr int eventTableNotesPerRole = 256;

// SOURCES with no source selected.
juce::String noSourceDetailsText();
// SOURCES: what the selected source is, where it lives and whether it is there.
juce::String sourceDetailsText (const Source& source);
// The selected source's start offset as the offset field shows it (beats, three decimals).
juce::String offsetBeatsText (const Source& source);
// OPTIONS: what the options do.
juce::String optionsDetailsText();
// IDEAS and DETAILS: the analysis, its moods and warnings, then a summary of
// `composition` when there is one and, with `eventTable`, its first notes per role.
juce::String analysisDetailsText (const TrackDna& analysis, const Composition* composition, bool eventTable);

} // namespace quorelle::ui
