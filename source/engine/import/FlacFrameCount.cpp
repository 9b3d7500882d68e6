#include "engine/import/FlacFrameCount.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quorelle
{

struct FlacFrameCount::Decoding
{
    Decoding (const juce::MemoryBlock& bytesToRead, const CancelTest& isCancelled)
        : bytes (bytesToRead), cancelTest (isCancelled), decoder (FLAC__stream_decoder_new())
    {
        stopped = decoder == nullptr ||
                  FLAC__stream_decoder_init_stream (decoder, read, seek, tell, length, endOfStream, write, metadata,
                                                    error, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK ||
                  ! FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    ~Decoding()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    Decoding (const Decoding&) = delete;
    Decoding& operator= (const Decoding&) = delete;

    static Decoding& of (void* client) { return *static_cast<Decoding*> (client); }

    // As JUCE's reader: whatever is left, and "continue" even when that is
    // nothing (the end is told by the end-of-stream callback). Aborting is the
    // one way to stop the decoder inside a call, which goes on through frames
    // it drops without returning.
    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* wanted,
                                               void* client)
    {
        auto& decoding = of (client);
        if ((decoding.stopAtDamage && decoding.damaged) || decoding.dropped > decoding.maxDropped ||
            decoding.overwritten > decoding.maxOverwritten)
        {
            *wanted = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        if (decoding.bytesSincePoll >= pollBytes)
        {
            decoding.bytesSincePoll = 0;
            if (decoding.cancelTest && decoding.cancelTest())
            {
                decoding.cancelled = true;
                *wanted = 0;
                return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
            }
        }
        *wanted = std::min (*wanted, decoding.bytes.getSize() - decoding.position);
        std::memcpy (buffer, static_cast<const char*> (decoding.bytes.getData()) + decoding.position, *wanted);
        decoding.position += *wanted;
        decoding.bytesSincePoll += *wanted;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& decoding = of (client);
        decoding.position = static_cast<std::size_t> (std::min<FLAC__uint64> (offset, decoding.bytes.getSize()));
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = of (client).position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* size, void* client)
    {
        *size = of (client).bytes.getSize();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool endOfStream (const FLAC__StreamDecoder*, void* client)
    {
        const auto& decoding = of (client);
        return decoding.position >= decoding.bytes.getSize();
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const[], void* client)
    {
        auto& decoding = of (client);
        decoding.counted += frame->header.blocksize;
        decoding.overwritten += decoding.lastWrite;
        decoding.lastWrite = frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            of (client).claimed = block->data.stream_info.total_samples;
            of (client).rate = block->data.stream_info.sample_rate;
            of (client).channelCount = block->data.stream_info.channels;
            const auto& info = block->data.stream_info;
            of (client).fixedBlock = info.min_blocksize == info.max_blocksize ? info.min_blocksize : 0;
        }
    }

    // A frame whose checksum fails (so too one whose samples overflow their
    // bit depth) has been decoded whole before it is dropped; one that cannot
    // be parsed or loses the sync inside it (a subframe of a reserved type,
    // padding that is not zero), as far as that shows, which can be all its
    // subframes but one. A header that does not read loses bytes, not work.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& decoding = of (client);
        decoding.damaged = true;
        if (status != FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER)
            ++decoding.dropped;
    }

    // Of what one call gives, a reader that keeps the last write (as JUCE's
    // does) has the last; the silence before it is given for nothing.
    bool decodeFrame()
    {
        lastWrite = 0;
        return FLAC__stream_decoder_process_single (decoder);
    }

    bool skipFrame()
    {
        if (! FLAC__stream_decoder_skip_single_frame (decoder))
            return false;
        // It returns once it has skipped a frame, looking for the next one, or
        // without one where the data ends.
        if (FLAC__stream_decoder_get_state (decoder) == FLAC__STREAM_DECODER_SEARCH_FOR_FRAME_SYNC)
            counted += FLAC__stream_decoder_get_blocksize (decoder);
        return true;
    }

    juce::int64 countWith (bool (Decoding::*nextFrame)(), juce::int64 frames, juce::int64 droppedAllowed,
                           bool stopAtFirstDamage, std::size_t bytesAllowed)
    {
        maxDropped = droppedAllowed;
        stopAtDamage = stopAtFirstDamage;
        // Each call moves the decoder on through its buffer of at most a few
        // kilobytes; calls that neither count a frame nor take bytes beyond
        // that many would be a decoder going round in circles.
        constexpr int maxCallsWithoutProgress = 1 << 16;
        int callsWithoutProgress = 0;
        while (! stopped && progress() < frames && position < bytesAllowed)
        {
            const auto before = std::make_pair (counted, position);
            const auto read = (this->*nextFrame)();
            callsWithoutProgress = before == std::make_pair (counted, position) ? callsWithoutProgress + 1 : 0;
            stopped = ! read || FLAC__stream_decoder_get_state (decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM ||
                      callsWithoutProgress > maxCallsWithoutProgress;
        }
        if (cancelled)
            throw std::runtime_error (cancelledMessage);
        return progress();
    }

    const juce::MemoryBlock& bytes;
    CancelTest cancelTest;
    FLAC__StreamDecoder* decoder;
    std::size_t position = 0;
    std::size_t bytesSincePoll = 0;
    juce::int64 counted = 0;
    juce::int64 dropped = 0;
    juce::int64 overwritten = 0;
    juce::int64 lastWrite = 0; // within the call being made
    juce::int64 maxDropped = noDroppedFrameLimit;
    // Reading as JUCE's reader does: only the last frame of each call counts,
    // and the decoder stops once more than `maxOverwritten` came before one.
    bool lastOfEachCall = false;
    juce::int64 maxOverwritten = noDroppedFrameLimit;

    juce::int64 progress() const noexcept { return lastOfEachCall ? counted - overwritten : counted; }
    bool damaged = false;
    bool stopAtDamage = false;
    std::uint64_t claimed = 0;
    std::uint32_t rate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t fixedBlock = 0;
    bool stopped = false;
    bool cancelled = false;
};

FlacFrameCount::FlacFrameCount (const juce::MemoryBlock& bytes, const CancelTest& isCancelled)
    : decoding (std::make_unique<Decoding> (bytes, isCancelled))
{
}

FlacFrameCount::~FlacFrameCount() = default;

std::uint64_t FlacFrameCount::claimedFrames() const noexcept
{
    return decoding->claimed;
}

std::uint32_t FlacFrameCount::sampleRate() const noexcept
{
    return decoding->rate;
}

std::uint32_t FlacFrameCount::channels() const noexcept
{
    return decoding->channelCount;
}

juce::int64 FlacFrameCount::droppedFrames() const noexcept
{
    return decoding->dropped;
}

juce::int64 FlacFrameCount::overwrittenFrames() const noexcept
{
    return decoding->overwritten;
}

std::uint32_t FlacFrameCount::fixedBlockSize() const noexcept
{
    return decoding->fixedBlock;
}

juce::int64 FlacFrameCount::countUpTo (juce::int64 frames, juce::int64 maxDroppedFrames)
{
    return decoding->countWith (&Decoding::decodeFrame, frames, maxDroppedFrames, false,
                                std::numeric_limits<std::size_t>::max());
}

juce::int64 FlacFrameCount::readUpTo (juce::int64 frames, juce::int64 maxDroppedFrames,
                                      juce::int64 maxOverwrittenFrames)
{
    decoding->lastOfEachCall = true;
    decoding->maxOverwritten = maxOverwrittenFrames;
    return countUpTo (frames, maxDroppedFrames);
}

juce::int64 FlacFrameCount::skimUpTo (juce::int64 frames, std::size_t maxBytes)
{
    return decoding->countWith (&Decoding::skipFrame, frames, noDroppedFrameLimit, true, maxBytes);
}

} // namespace quorelle
