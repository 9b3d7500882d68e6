/*
 * Adapts libopusfile to JUCE's reader interface. Three callbacks let opusfile pull bytes from a
 * juce::InputStream. createReaderFor opens the stream, insists on a seekable stream with a known
 * total and at least one channel, then hands both the stream and the decoder to OpusReader. The
 * reader tracks its own decode position: each readSamples rewinds to frame 0 when asked for an
 * earlier frame, decodes forward to the start, then deinterleaves float frames into the
 * destination channels. A stream that ends early shrinks the length through endReadAt.
 */
#include "engine/import/OpusAudioFormat.h"

#include <opusfile.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace quorelle
{
namespace
{
constexpr int opusSampleRateHz = 48000;
constexpr int decodeFramesPerCall = 5760; // 120 ms, the longest Opus packet

int readStream (void* stream, unsigned char* destination, int bytes)
{
    const auto got = static_cast<juce::InputStream*> (stream)->read (destination, bytes);
    // A negative JUCE result becomes opusfile's -1 read error, and 0 bytes stands for the end of
    // the stream.
    return got < 0 ? -1 : got;
}

// Returns 0 on success and -1 on an unknown whence, a target outside the stream or a failed
// setPosition, so opusfile never gets a position JUCE would silently clamp.
int seekStream (void* stream, opus_int64 offset, int whence)
{
    auto* input = static_cast<juce::InputStream*> (stream);
    opus_int64 base = 0;
    if (whence == SEEK_CUR)
        base = input->getPosition();
    else if (whence == SEEK_END)
        base = input->getTotalLength();
    else if (whence != SEEK_SET)
        return -1;

    const auto target = base + offset;
    // A negative total length means unknown, so only the lower bound is checked then.
    if (target < 0 || (input->getTotalLength() >= 0 && target > input->getTotalLength()))
        return -1;
    return input->setPosition (target) ? 0 : -1;
}

opus_int64 tellStream (void* stream)
{
    return static_cast<juce::InputStream*> (stream)->getPosition();
}

// Lets unique_ptr free the decoder with op_free, including on every early return in
// createReaderFor.
struct OpusFileCloser
{
    void operator() (OggOpusFile* file) const { op_free (file); }
};
using OpusFilePointer = std::unique_ptr<OggOpusFile, OpusFileCloser>;

class OpusReader final : public juce::AudioFormatReader
{
public:
    // The stream passes to the AudioFormatReader base from here on.
    OpusReader (juce::InputStream* stream, OpusFilePointer fileToUse, int channelCount, juce::int64 totalFrames)
        : juce::AudioFormatReader (stream, "Opus file"), file (std::move (fileToUse))
    {
        sampleRate = opusSampleRateHz;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = static_cast<unsigned int> (channelCount);
        lengthInSamples = totalFrames;
        // Holds one decode call's worth of interleaved floats, e.g. 5760 × 2 = 11520 for stereo.
        interleaved.resize (static_cast<std::size_t> (decodeFramesPerCall * channelCount));
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // JUCE's helper zeros the part of the request past lengthInSamples and shrinks numSamples
        // to the part inside it.
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        // A seek inside the stream lets the decoder warm up on a few packets
        // before the target, which gives slightly different samples than a
        // read straight through. Going back restarts at the beginning and going
        // forward decodes up to the target, so every read of a sample gives
        // the same value.
        if (startSampleInFile < position)
        {
            if (op_pcm_seek (file.get(), 0) != 0)
                return false;
            position = 0;
        }
        while (position < startSampleInFile)
        {
            // Skipped frames are decoded into the interleaved buffer and discarded, at most 5760
            // per call; e.g. reaching frame 10000 from 0 takes 5760, then 4240.
            const auto skipped = decodeNext (
                static_cast<int> (std::min<juce::int64> (startSampleInFile - position, decodeFramesPerCall)));
            if (skipped < 0)
                return false;
            // Ended before the requested start: the whole request becomes silence and the length
            // drops to the current position.
            if (skipped == 0)
                return endHere (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
            position += skipped;
        }

        const auto channels = static_cast<int> (numChannels);
        while (numSamples > 0)
        {
            // op_read_float may return fewer frames than asked, often one packet's worth, so the
            // loop repeats until the request is filled.
            const auto got = decodeNext (std::min (numSamples, decodeFramesPerCall));
            if (got < 0)
                return false;
            if (got == 0)
                return endHere (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);

            // Frame f of channel c sits at f × channels + c. Null destinations are skipped and
            // channels beyond the file's get zeros.
            for (int channel = 0; channel < numDestChannels; ++channel)
            {
                auto* destination = reinterpret_cast<float*> (destSamples[channel]);
                if (destination == nullptr)
                    continue;
                destination += startOffsetInDestBuffer;
                if (channel >= channels)
                {
                    std::fill (destination, destination + got, 0.0f);
                    continue;
                }
                for (int frame = 0; frame < got; ++frame)
                    destination[frame] = interleaved[static_cast<std::size_t> (frame * channels + channel)];
            }

            // All three advance together, so position always names the next frame the decoder will
            // return.
            startOffsetInDestBuffer += got;
            numSamples -= got;
            position += got;
        }
        return true;
    }

private:
    // The stream ended before the length its last page declared.
    bool endHere (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int numSamples)
    {
        return endReadAt (*this, position, destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
    }

    // Up to `frames` frames into the interleaved buffer; 0 at the end of the
    // stream, below 0 when it fails or has a hole.
    int decodeNext (int frames)
    {
        const auto channels = static_cast<int> (numChannels);
        int link = -1;
        // The size passed is in floats, hence frames × channels; the result counts frames per
        // channel, and link receives the link the frames came from.
        const auto got = op_read_float (file.get(), interleaved.data(), frames * channels, &link);
        // A link with another channel count would deinterleave with the wrong stride, so the read
        // fails instead.
        if (got > 0 && op_channel_count (file.get(), link) != channels)
            return -1;
        return got;
    }

    OpusFilePointer file;
    // The next frame the decoder will return, counted from 0.
    juce::int64 position = 0;
    std::vector<float> interleaved;
};
} // namespace

OpusAudioFormat::OpusAudioFormat() : ReadOnlyAudioFormat ("Opus file", ".opus") {}

juce::Array<int> OpusAudioFormat::getPossibleSampleRates()
{
    // libopusfile decodes every stream at 48 kHz, whatever rate the encoder was given.
    return { opusSampleRateHz };
}

juce::AudioFormatReader* OpusAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                           bool deleteStreamIfOpeningFails)
{
    // Takes ownership at once; refuse hands it back when the caller keeps the stream on failure.
    std::unique_ptr<juce::InputStream> owned (sourceStream);
    const auto refuse = [&owned, deleteStreamIfOpeningFails]() -> juce::AudioFormatReader*
    {
        if (! deleteStreamIfOpeningFails)
            owned.release();
        return nullptr;
    };
    if (owned == nullptr)
        return refuse();

    // No close callback: the stream stays owned here and then by the reader, never by opusfile.
    const OpusFileCallbacks callbacks { readStream, seekStream, tellStream, nullptr };
    int error = 0;
    OpusFilePointer file (op_open_callbacks (owned.get(), &callbacks, nullptr, 0, &error));
    if (file == nullptr)
        return refuse();

    // The exact length needs a seekable stream; without it the reader could not
    // promise a length it will deliver.
    const auto totalFrames = op_pcm_total (file.get(), -1);
    // The first link's channel count sets numChannels; decodeNext holds later links to it.
    const auto channels = op_channel_count (file.get(), 0);
    // op_pcm_total returns a negative value for an unseekable stream or on error, so both cases
    // refuse.
    if (! op_seekable (file.get()) || totalFrames < 0 || channels < 1)
        return refuse();

    // Released only after every check has passed, so a refusal never leaves the stream with two
    // owners.
    auto* stream = owned.release();
    return new OpusReader (stream, std::move (file), channels, totalFrames);
}

} // namespace quorelle
