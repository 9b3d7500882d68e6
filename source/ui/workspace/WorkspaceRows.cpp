/*
 * Formats the source and idea selector rows as one-based, slash-separated text, and picks the
 * source row that stays selected after the list changes.
 */
#include "ui/workspace/WorkspaceRows.h"

#include "engine/records/DisplayNames.h"

#include <algorithm>

namespace quorelle::ui
{

juce::String sourceRowText (int index, const Source& source)
{
    return juce::String (index + 1) + "  /  " + source.name + (source.available ? "" : " [MISSING]");
}

juce::String ideaRowText (int index, const Composition& idea)
{
    return juce::String (index + 1) + "  /  " + juce::String (idea.voiceCount) + "v  /  "
           + ensembleLogicName (idea.plan.ensembleLogic) + "  /  seed " + juce::String (idea.seed) + "  /  arch "
           + juce::String (idea.family + 1);
}

int keptSourceRow (int rememberedRow, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    // A remembered row of 5 with 3 rows gives 2, and -1 with 3 rows gives 0.
    return rememberedRow < 0 ? 0 : std::min (rememberedRow, rowCount - 1);
}

} // namespace quorelle::ui
