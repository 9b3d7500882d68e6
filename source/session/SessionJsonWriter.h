#pragma once

#include "engine/records/SessionState.h"
#include "session/JsonTreeBuilding.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace quorelle
{

inline constexpr int writtenSchemaVersion = 3;
inline const char* const writtenEngineVersion = "quorelle-rules-0.3";

// The stored form of a session as a tree of juce::var (keys in their fixed order,
// integers as int/int64, reals as double, the seed as a decimal string). The
// analysis, the availability flags, the preview samples, the tempo-meta flag, the
// measures and the role descriptions are not stored. Turn the tree into text with
// writeJsonLine.
juce::var writeSessionJson (const SessionState& state);

// The one-line text of that tree with an empty "sources" array and every
// single-precision field (settings, plans) in its shortest form, cut just inside
// the array's brackets: `head` ends with the opening one and `tail` starts with the
// closing one, so that head + the source objects + tail is the session JSON
// line. The envelope writes the objects themselves (writeSourcesJsonLine).
struct SessionJsonFrame
{
    std::string head;
    std::string tail;
};
SessionJsonFrame writeSessionJsonFrame (const SessionState& state);

// The entry the envelope and the report use; forwards to writeSessionJson.
juce::var sessionToJson (const SessionState& state);

juce::var writeIntentJson (const Intent& intent, FloatText floats = FloatText::widened);
juce::var writeNoteTuples (const std::vector<Note>& notes);
juce::var writeControlTuples (const std::vector<ControlEvent>& controls);

// The seed as the decimal digits of the unsigned value.
juce::var writeSeedJson (std::uint64_t seed);

} // namespace quorelle
