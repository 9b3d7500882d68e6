#pragma once

#include "engine/support/Checks.h"
#include "engine/records/SourceRecords.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

// Turns one file into a checked Source: a Standard MIDI File (".mid", ".midi"
// in any case) is read and rescaled to the 960-tick timeline, anything else goes
// to the audio analysis. `hostBpm` is the tempo offered for material that
// carries none. Throws std::runtime_error with the user's message; writes nothing.
Source importSource (const juce::File& file, double hostBpm, const CancelTest& isCancelled);

} // namespace quorelle
