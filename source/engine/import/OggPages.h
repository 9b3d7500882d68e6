#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>
#include <ogg/ogg.h>

#include <functional>

namespace quorelle
{

// Walks the pages of an Ogg stream's bytes in order, found as libogg finds
// them for the libraries that read the stream (what is not a page, or fails
// its checksum, is passed over), and hands each to `visit` until it returns
// false or the bytes end. The page points into the walk's buffer and lasts
// until `visit` returns. Polls the cancellation test as often as a reader's
// stream does (WatchedInputStream::pollBytes) and throws "Cancelled" when it
// holds.
void walkOggPages (const juce::MemoryBlock& bytes, const CancelTest& isCancelled,
                   const std::function<bool (ogg_page& page)>& visit);

} // namespace quorelle
