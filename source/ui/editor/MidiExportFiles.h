#pragma once

// The files the editor's MIDI exports and drags name: pure rules, so they can
// be checked without a dialog or a drag.

#include <juce_core/juce_core.h>

#include <array>

namespace quorelle::ui
{

// "Quorelle_All.mid" for all roles (-1), "Quorelle_V2.mid" for role 1.
juce::String defaultMidiExportName (int role);

// The file a save dialog's answer is written to: a name ending in ".mid" (any
// case) stays as chosen; any other extension is replaced by ".mid" and a name
// without one gets it ("take.txt" and "take" both become "take.mid").
juce::File midiExportTarget (const juce::File& chosen);

// A changed name may land on a file the dialog never warned about.
bool needsReplaceQuestion (const juce::File& chosen, const juce::File& target);

// The drag-cache file of a role (-1 for all) from a snapshot's four drag files
// (all roles, then V1 to V3); the empty file when the role is out of range or
// its file is missing (no result yet, a role the result does not have, a file
// removed since the last commit).
juce::File dragFileFor (const std::array<juce::File, 4>& dragFiles, int role);

} // namespace quorelle::ui
