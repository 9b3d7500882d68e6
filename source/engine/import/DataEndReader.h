#pragma once

#include "engine/support/Checks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace quorelle
{

// The bytes of a file as a decoder reads them. Notes when the decoder asks for
// more than the bytes hold (a read that gets nothing, or asking whether the
// stream is exhausted when it is), and polls the cancellation test as the
// bytes are taken, which reaches inside a reader that decodes while it opens.
// A cancel makes the stream look ended, since a decoder written in C cannot be
// unwound by an exception; "Cancelled" is thrown once the decoder has
// returned.
class WatchedInputStream final : public juce::MemoryInputStream
{
public:
    WatchedInputStream (const juce::MemoryBlock& bytes, const CancelTest& isCancelled);

    int read (void* destination, int maxBytes) override;
    bool isExhausted() override;
    bool setPosition (juce::int64 newPosition) override;

    // The decoder asked for more than the bytes hold and has not gone back
    // since (a reader's opening, a seek or a search for the next frame may
    // look at the end and return).
    bool ranOutOfData() const noexcept;
    // The decoder asked whether the stream is exhausted, and it was, and has
    // not gone back since. JUCE's MP3 reader asks its buffer, which asks here
    // only once the decoder has taken every byte the buffer holds.
    bool reportedItsEnd() const noexcept;
    bool wasCancelled() const noexcept { return cancelled; }
    // Grows with every read, seek or question about the end.
    std::uint64_t accesses() const noexcept { return accessCount; }

    // Bytes between two polls of the cancellation test.
    static constexpr int pollBytes = 1 << 16;

private:
    CancelTest cancelTest;
    juce::int64 bytesSincePoll = 0;
    bool metEnd = false;
    bool reportedEnd = false;
    bool cancelled = false;
    std::uint64_t accessCount = 0;
};

// Reads through a reader of a compressed format whose length comes from the
// file's header (FLAC, Ogg Vorbis, MP3). Such a reader pads a file that holds
// less than its header claims with silence up to the claimed length, or fails
// the read. When a read leaves the decoder without data and fails, or, for a
// reader that pads, the claim goes on further than any decoder keeps buffered,
// the rest is no audio: the length is lowered to just after the last sound of
// the read, and the decoding stops there; so too for a reader that fails,
// when a read finds the decoder has taken its last byte. A read of nothing but
// silence that did not touch the stream, with the claim going on past that
// allowance, asks the frame count whether the decoder really gives that much.
// A read that met a cancel throws "Cancelled".
class DataEndReader final : public juce::AudioFormatReader
{
public:
    // Counts the frames the wrapped reader's decoder delivers, up to at least
    // the number given: for a decoder that can stop without reading on (FLAC's
    // on a damaged stream), which leaves the stream as it was and pads.
    using FrameCount = std::function<juce::int64 (juce::int64 atLeast)>;

    // How the wrapped reader shows that its data has ended.
    enum class DataEnd
    {
        // It pads with silence and the read succeeds (JUCE's FLAC and Ogg
        // Vorbis readers, which take their bytes as they decode them).
        padsWithSilence,
        // Its read fails (JUCE's MP3 reader). It takes its bytes through a
        // buffer of 8 KiB that it fills ahead of its decoding, so the bytes
        // run out while it still holds up to 8 KiB of them: seconds of audio
        // at a low bit rate. Once it has decoded the last of them it gives
        // one block of silence (1152 frames) before its reads fail.
        failsTheRead
    };

    DataEndReader (std::unique_ptr<juce::AudioFormatReader> readerToWrap, WatchedInputStream& streamOfReader,
                   DataEnd howDataEnds, FrameCount countFrames = {});

    // Takes `estimatedLength` as no more than an estimate of the length (JUCE's
    // MP3 reader guesses one from the file's size when the file has no frame
    // count): reads go on past it while the decoder delivers, and the length
    // grows to cover them, until a read finds where the data ends.
    void takeLengthAsEstimate (juce::int64 estimatedLength);
    bool lengthIsEstimate() const noexcept { return lengthEstimated; }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // Decoders that pad keep less than this many decoded frames beyond the
    // last byte they have read (JUCE's Ogg reader 4096, FLAC none).
    static constexpr juce::int64 bufferedFramesAllowance = 8192;

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedInputStream& stream;
    DataEnd dataEnd;
    FrameCount frameCount;
    juce::int64 framesKnownToDecode = 0;
    bool lengthEstimated = false;
};

} // namespace quorelle
