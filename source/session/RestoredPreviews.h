#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/Checks.h"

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
    // Marks the availability of every source of `states` (markSourceAvailability)
    // and decodes the preview of each distinct audio file found unchanged from
    // the very bytes whose hash was checked, so that each file is read once. A
    // file that no longer holds the stored content, or that no longer decodes,
    // gives no preview, as at an unavailable source; a cancel throws
    // "Cancelled".
    RestoredPreviews (const std::vector<SessionState*>& states, const CancelTest& isCancelled);

    // Gives every available audio source of `state` (one of those checked) its
    // decoded preview.
    void fill (SessionState& state) const;

private:
    using FileKey = std::pair<juce::String, juce::String>; // path, hash
    // One entry per audio file, made before the checks; during them, the thread
    // that checks a file writes its entry's samples, and nothing else touches them.
    std::map<FileKey, std::vector<float>> previews;
};

} // namespace quorelle
