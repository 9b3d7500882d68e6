#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <juce_core/juce_core.h>

#include <map>
#include <utility>
#include <vector>

namespace quorelle
{

// Preview samples are never stored with a session. A restore decodes them again
// from the file of every available audio source, so that a source that is where
// it was auditions as it did before the save: the same samples from the same
// bytes, through the same decoding as its import.
class RestoredPreviews
{
public:
    // Decodes each distinct available audio source of `states` (path and hash)
    // once, one file per chunk of `parallel`. A file that no longer holds the
    // stored content, or that no longer decodes, gives no preview, as at an
    // unavailable source; a cancel throws "Cancelled".
    RestoredPreviews (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                      const ParallelFor& parallel);

    // Gives every available audio source of `state` (one of those decoded for)
    // its decoded preview.
    void fill (SessionState& state) const;

private:
    using FileKey = std::pair<juce::String, juce::String>; // path, hash
    std::map<FileKey, std::vector<float>> previews;
};

} // namespace quorelle
