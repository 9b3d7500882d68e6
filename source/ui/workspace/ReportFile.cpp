/*
 * Keeps the chosen file when it already ends in ".json"; otherwise appends ".json" to the full
 * name.
 */
#include "ui/workspace/ReportFile.h"

namespace quorelle::ui
{

juce::File reportFileFor (const juce::File& chosen)
{
    if (chosen.hasFileExtension ("json"))
        return chosen;
    return juce::File (chosen.getFullPathName() + ".json");
}

} // namespace quorelle::ui
