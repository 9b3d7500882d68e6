#pragma once

// The rows of the workspace's source and idea selectors.

#include "engine/records/CompositionRecords.h"
#include "engine/records/SourceRecords.h"

#include <juce_core/juce_core.h>

namespace quorelle::ui
{

// "2  /  Pulse.wav", with " [MISSING]" when the file is not where it was.
juce::String sourceRowText (int index, const Source& source);
// "1  /  2v  /  Interlock  /  seed 42  /  arch 1".
juce::String ideaRowText (int index, const Composition& idea);
// The source row selected after an update: the first row when none was
// selected, else the remembered row limited to the new list; -1 for no rows.
int keptSourceRow (int rememberedRow, int rowCount);

} // namespace quorelle::ui
