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

// The decoding work of the frame headers in a FLAC file's bytes, in sample
// values: what they announce (as above), and the silence libFLAC's decoder
// fills in where a header's first sample lies past where the header before it
// ended: up to 50 of its blocks for each such gap, which the decoder gives
// within the call that gives the frame after it. A frame's first sample is
// its number times the stream info's block size where that gives one block
// size (`fixedBlockSamples`, 0 where it does not), else times its own, or
// the sample number a header of a variable block size gives. Stops as soon
// as the two together pass `limit`; polls as above.
struct FlacHeaderWork
{
    juce::int64 announced = 0;
    juce::int64 filled = 0;

    juce::int64 total() const noexcept { return announced + filled; }
};
FlacHeaderWork flacHeaderWorkUpTo (const juce::MemoryBlock& bytes, juce::int64 limit, juce::int64 fixedBlockSamples,
                                   const CancelTest& isCancelled);

inline constexpr std::size_t flacHeaderScanPollBytes = 1 << 16;

} // namespace quorelle
