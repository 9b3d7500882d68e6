#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorelle
{

// The most decoding work libFLAC's decoder can be given by a FLAC file's
// bytes, in sample values (a frame's samples times its channels), found
// without decoding: the sum of what every frame header in the bytes announces.
// A header is any place that starts with the frame sync code and whose CRC-8
// holds over the fields that follow, wherever it lies; the decoder decodes
// nothing but from such a header, and a frame no more than its header's block
// size on its channels, whether it then gives the frame or drops it (a
// checksum that fails, samples that overflow their bit depth). Each header
// counts whatever the decoder makes of it, its fields read as loosely as the
// decoder reads them and reserved codes at the most, so the sum is never below
// the decoder's work. In a real file it is the file's length times its
// channels, and the rare header that the encoded data happens to hold.
//
// Stops as soon as the sum passes `limit`. Throws "Cancelled" when the
// cancellation test, polled after every `flacHeaderScanPollBytes` of the
// bytes, holds.
juce::int64 flacHeaderSampleValuesUpTo (const juce::MemoryBlock& bytes, juce::int64 limit,
                                        const CancelTest& isCancelled);

inline constexpr std::size_t flacHeaderScanPollBytes = 1 << 16;

} // namespace quorelle
