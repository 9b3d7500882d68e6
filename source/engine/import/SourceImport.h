#pragma once

#include "engine/records/SourceRecords.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

// Turns one file into a checked Source: a Standard MIDI File (".mid", ".midi"
// in any case) is read and rescaled to the 960-tick timeline, anything else goes
// to the audio analysis. `hostBpm` is the tempo offered for material that
// carries none. Throws std::runtime_error with the user's message; writes nothing.
// An audio file's analysis runs its frames through `parallel` (see
// analyseAudioSource); the Source does not depend on it.
Source importSource (const juce::File& file, double hostBpm, const CancelTest& isCancelled,
                     const ParallelFor& parallel = {});

} // namespace quorelle
