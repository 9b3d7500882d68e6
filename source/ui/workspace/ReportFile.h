#pragma once

// Where the reproducibility metadata goes for the file the user chose.

#include <juce_core/juce_core.h>

namespace quorelle::ui
{

// The chosen file itself when it already ends in ".json" (any case); else the
// chosen name with ".json" added, so "take.txt" becomes "take.txt.json" and no
// other file's name is taken over by replacing its extension.
juce::File reportFileFor (const juce::File& chosen);

} // namespace quorelle::ui
