#pragma once

#include "engine/records/SessionState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <ctime>
#include <functional>
#include <optional>

namespace quorelle
{

// The drag-cache files of a result: index 0 the whole set, 1 to 3 the roles V1
// to V3; a slot without a file holds the empty File.
using DragFiles = std::array<juce::File, 4>;

// "Quorelle_" + id + "_All.mid" for role -1, else "_<role + 1>.mid".
juce::String dragCacheFileName (const juce::String& compositionId, int role);

// True when the composition's id is 24 lower-case hex digits and is the id
// the composition really has (computed again from its content). Only such an
// id may name a file: a damaged or forged one could name anything.
bool hasVerifiedCompositionId (const SessionState& state);

// Keeps the drag files of the state's result ready in `folder`: prepares the
// folder (throws "Cannot prepare MIDI drag cache. Check the temporary
// directory."), sweeps files of older results, then for the whole set and each
// role in use makes sure the named file holds exactly what the MIDI writer
// writes now, writing it (through a temporary file) only when it does not.
// Every file is read and written through the descriptor of the folder as
// checked, never by its path. Asks `isStale` before each file (after the
// check) and returns nothing once it holds. Without a
// result, or with an id that fails the check, no file is written and every
// slot is empty. Writer failures throw the MIDI writer's messages; files
// already written stay.
std::optional<DragFiles> refreshDragCache (const SessionState& state, const juce::File& folder,
                                           const std::function<bool()>& isStale, std::time_t now);

// The same in dragCacheFolder() at the current time, with every folder of
// dragCacheLocation() below its base checked.
std::optional<DragFiles> refreshDragCache (const SessionState& state, const std::function<bool()>& isStale);

} // namespace quorelle
