#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace quorelle
{

// Counts the frames libFLAC decodes from a FLAC file's bytes, reading them as
// JUCE's FLAC reader does (the same library and the same calls), so it finds
// where that reader's decoder stops giving audio: at the end of the data, or
// where a damaged stream leaves the decoder unable to go on. Counting stops at
// a given number and can go on from there later. Reads the stream info's
// claimed length and sample rate on the way.
class FlacFrameCount
{
public:
    FlacFrameCount (const juce::MemoryBlock& bytes, const CancelTest& isCancelled);
    ~FlacFrameCount();
    FlacFrameCount (const FlacFrameCount&) = delete;
    FlacFrameCount& operator= (const FlacFrameCount&) = delete;

    // Decodes on until at least `frames` frames are counted or the decoder
    // stops; the frames counted. Throws "Cancelled" when the cancellation
    // test, polled as the bytes are taken, holds.
    juce::int64 countUpTo (juce::int64 frames);

    // Counts on as `countUpTo` does, but skips each frame: libFLAC reads and
    // checks it, its checksums too, without making samples of it, and the
    // block size it keeps from the frame's header is the count. Far quicker
    // where a few bytes stand for many frames. Counts no more than a decoding,
    // but for frames whose checksums hold and whose samples overflow their bit
    // depth, which the decoding drops (no encoder writes them); less where the
    // decoding fills frames lost to damage, or a gap in the frame numbers,
    // with silence (at most 5 s a gap).
    juce::int64 skimUpTo (juce::int64 frames);

    // The total sample count of the stream info, all 36 bits of it (JUCE's
    // reader keeps 32); 0 when the stream does not say.
    std::uint64_t claimedFrames() const noexcept;

    // The sample rate of the stream info; 0 when the stream has none.
    std::uint32_t sampleRate() const noexcept;

    // Bytes between two polls of the cancellation test.
    static constexpr std::size_t pollBytes = 1 << 16;

private:
    struct Decoding;
    std::unique_ptr<Decoding> decoding;
};

} // namespace quorelle
