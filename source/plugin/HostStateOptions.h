#pragma once

#include "plugin/PluginSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// The option settings as properties of the host state tree, beside the
// parameters and the "session" property.
namespace hostStateKeys
{
inline const char* const session = "session";
inline const char* const legacyEditorWidth = "editorWidth"; // read, never written
} // namespace hostStateKeys

// Adds the option properties to `tree` in their stored order.
void writeOptions (juce::ValueTree& tree, const PluginSettings& settings);

// Stores every option from `tree` into `settings`: absent keys give their
// defaults, out-of-range or malformed values are clamped or replaced, and none
// of them fails.
void readOptions (const juce::ValueTree& tree, PluginSettings& settings);

// Whether `key` names one of the option properties (the legacy key included).
bool isOptionKey (const juce::Identifier& key);

// A copy of `tree` without the "session" property and the option keys, the part
// that belongs to the parameter tree.
juce::ValueTree parameterPartOf (const juce::ValueTree& tree);
