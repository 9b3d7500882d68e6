#include "engine/import/DataEndReader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorelle
{
namespace
{
bool isSound (const int* samples, int index, bool floatingPoint)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, samples + index, sizeof (bits));
    // A float of either sign of zero is silence; an integer sample only when 0.
    return floatingPoint ? (bits & 0x7fffffffu) != 0 : bits != 0;
}

// The frames of a read up to and including its last one that is not silent.
int framesUpToLastSound (const int* const* destSamples, int numDestChannels, int offset, int numSamples,
                         bool floatingPoint)
{
    for (int frame = numSamples; --frame >= 0;)
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destSamples[channel] != nullptr && isSound (destSamples[channel], offset + frame, floatingPoint))
                return frame + 1;
    return 0;
}
} // namespace

WatchedInputStream::WatchedInputStream (const juce::MemoryBlock& bytes, const CancelTest& isCancelled)
    : juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false), cancelTest (isCancelled)
{
}

int WatchedInputStream::read (void* destination, int maxBytes)
{
    ++accessCount;
    if (cancelled)
        return 0;
    if (bytesSincePoll >= pollBytes)
    {
        bytesSincePoll = 0;
        if (cancelTest && cancelTest())
        {
            cancelled = true;
            return 0;
        }
    }
    const auto got = juce::MemoryInputStream::read (destination, maxBytes);
    bytesSincePoll += got;
    if (maxBytes > 0 && got == 0)
        metEnd = true;
    return got;
}

bool WatchedInputStream::isExhausted()
{
    ++accessCount;
    const auto exhausted = cancelled || juce::MemoryInputStream::isExhausted();
    metEnd = metEnd || exhausted;
    reportedEnd = reportedEnd || exhausted;
    return exhausted;
}

bool WatchedInputStream::setPosition (juce::int64 newPosition)
{
    ++accessCount;
    const auto moved = juce::MemoryInputStream::setPosition (newPosition);
    // Back before the end, the decoder has data to read again.
    if (getPosition() < getTotalLength())
        metEnd = reportedEnd = false;
    return moved;
}

bool WatchedInputStream::ranOutOfData() const noexcept
{
    return metEnd && ! cancelled;
}

bool WatchedInputStream::reportedItsEnd() const noexcept
{
    return reportedEnd && ! cancelled;
}

DataEndReader::DataEndReader (std::unique_ptr<juce::AudioFormatReader> readerToWrap, WatchedInputStream& streamOfReader,
                              DataEnd howDataEnds, FrameCount countFrames)
    : juce::AudioFormatReader (nullptr, readerToWrap->getFormatName()), reader (std::move (readerToWrap)),
      stream (streamOfReader), dataEnd (howDataEnds), frameCount (std::move (countFrames))
{
    sampleRate = reader->sampleRate;
    bitsPerSample = reader->bitsPerSample;
    lengthInSamples = reader->lengthInSamples;
    numChannels = reader->numChannels;
    usesFloatingPointData = reader->usesFloatingPointData;
    metadataValues = reader->metadataValues;
}

void DataEndReader::takeLengthAsEstimate (juce::int64 estimatedLength)
{
    lengthInSamples = estimatedLength;
    lengthEstimated = true;
}

bool DataEndReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    if (! lengthEstimated)
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    const auto accessesBefore = stream.accesses();
    const auto read =
        reader->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    // The decoder has returned: a cancel it met can be thrown now.
    if (stream.wasCancelled())
        throw std::runtime_error (cancelledMessage);

    // A read that fails because the data ran out ends the audio where the data
    // did (JUCE's MP3 reader fails so). One that succeeds from a reader that
    // pads has padded with silence, which matters once the claim goes on past
    // what decoders buffer; from a reader that fails instead, it is audio the
    // reader still held.
    const auto readEnd = startSampleInFile + numSamples;
    const auto claimedBeyondRead = lengthInSamples - readEnd;
    const auto soundFrames =
        framesUpToLastSound (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples, usesFloatingPointData);
    const auto padded = read && dataEnd == DataEnd::padsWithSilence && claimedBeyondRead > bufferedFramesAllowance;
    if (stream.ranOutOfData() && (! read || padded))
    {
        lengthInSamples = startSampleInFile + soundFrames;
        return true;
    }
    // A reader that fails once its data ends may give silence first, when it
    // has decoded the last of its bytes: what follows the read's last sound
    // is no audio either.
    if (read && dataEnd == DataEnd::failsTheRead && stream.reportedItsEnd())
    {
        lengthInSamples = startSampleInFile + soundFrames;
        return true;
    }
    if (read && lengthEstimated)
        lengthInSamples = std::max (lengthInSamples, readEnd);

    // Silence from a decoder that took nothing from the stream: real silence
    // from its buffer, or padding from a decoder that has stopped. Only a count
    // of what it delivers can tell them apart; it runs once up to here, and on
    // from there if the question comes again further on.
    if (read && frameCount && soundFrames == 0 && claimedBeyondRead > bufferedFramesAllowance &&
        stream.accesses() == accessesBefore && readEnd > framesKnownToDecode)
    {
        framesKnownToDecode = frameCount (readEnd + bufferedFramesAllowance);
        if (framesKnownToDecode < readEnd)
            lengthInSamples = std::max (startSampleInFile, framesKnownToDecode);
    }
    return read;
}

} // namespace quorelle
