#pragma once

#include "engine/support/Checks.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace quorelle
{

// Counts the frames libFLAC decodes from a FLAC file's bytes, reading them as
// JUCE's FLAC reader does (the same library and the same calls), so it finds
// where that reader's decoder stops giving audio: at the end of the data, or
// where a damaged stream leaves the decoder unable to go on. Counting stops at
// a given number and can go on from there later. Reads the stream info's
// claimed length and sample rate on the way.
//
// Damage changes what libFLAC gives. A frame whose checksum fails is decoded
// and then dropped, and the decoder goes on to the next frame without
// returning; when a frame's number (or first sample's) lies past where the
// frame before ended, it first gives silence for the gap, up to 50 blocks and
// at most 5 s, and gives that frame as silence too. So a dropped frame
// between two good ones comes back as silence, one at either end of the
// stream does not, and numbers that skip ahead give silence no frame holds.
class FlacFrameCount
{
public:
    FlacFrameCount (const juce::MemoryBlock& bytes, const CancelTest& isCancelled);
    ~FlacFrameCount();
    FlacFrameCount (const FlacFrameCount&) = delete;
    FlacFrameCount& operator= (const FlacFrameCount&) = delete;

    static constexpr juce::int64 noDroppedFrameLimit = std::numeric_limits<juce::int64>::max();

    // Decodes on until at least `frames` frames are counted or the decoder
    // stops; the frames counted, which are the frames the decoder gives,
    // silence for damage and gaps included. Once more than `maxDroppedFrames`
    // frames have been dropped the decoder is stopped for good, within the
    // few kilobytes it holds. Throws "Cancelled" when the cancellation test,
    // polled as the bytes are taken, holds.
    juce::int64 countUpTo (juce::int64 frames, juce::int64 maxDroppedFrames = noDroppedFrameLimit);

    // Decodes on as `countUpTo` does, but counts as JUCE's reader reads: only
    // the last frame each call of the decoder gives (overwrittenFrames), and
    // stops the decoder for good, as for dropped frames, once more than
    // `maxOverwrittenFrames` came before one. From then on every count is so.
    juce::int64 readUpTo (juce::int64 frames, juce::int64 maxDroppedFrames, juce::int64 maxOverwrittenFrames);

    // Counts on as `countUpTo` does, but skips each frame: libFLAC reads and
    // checks it, its checksums too, without making samples of it, and the
    // block size it keeps from the frame's header is the count. Far quicker
    // where a few bytes stand for many frames. Stops once it has taken
    // `maxBytes` of the file (the decoder reads ahead a few kilobytes more),
    // and for good at the first damage the decoder reports (a checksum that
    // fails, lost sync): a skip neither counts a dropped frame nor sees a gap,
    // so only a decoding knows what the decoder gives from there. Until then
    // it counts the frames a decoding gives, but for frames whose checksums
    // hold and whose samples overflow their bit depth, which the decoding
    // drops (no encoder writes them), and less where the frame numbers skip
    // ahead.
    juce::int64 skimUpTo (juce::int64 frames, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

    // The frames the decoder has dropped so far, after decoding them (their
    // checksum failed) or as far as they could be parsed.
    juce::int64 droppedFrames() const noexcept;

    // Of the frames counted so far, those a call of the decoder gave before
    // the last frame it gave: the silence of a gap, which JUCE's reader, keeping
    // the last frame of each call, has decoded for nothing.
    juce::int64 overwrittenFrames() const noexcept;

    // The total sample count of the stream info, all 36 bits of it (JUCE's
    // reader keeps 32); 0 when the stream does not say.
    std::uint64_t claimedFrames() const noexcept;

    // The sample rate of the stream info; 0 when the stream has none.
    std::uint32_t sampleRate() const noexcept;
    // Its channel count; 0 when the stream has none.
    std::uint32_t channels() const noexcept;
    // Its block size where it gives the smallest and the largest alike, else 0.
    std::uint32_t fixedBlockSize() const noexcept;

    // Bytes between two polls of the cancellation test.
    static constexpr std::size_t pollBytes = 1 << 16;

private:
    struct Decoding;
    std::unique_ptr<Decoding> decoding;
};

} // namespace quorelle
