#include "engine/import/AudioDecoding.h"

#include "engine/import/AiffChunks.h"
#include "engine/import/AudioFormats.h"
#include "engine/import/DataEndReader.h"
#include "engine/import/FlacFrameCount.h"
#include "engine/import/FlacFrameHeaders.h"
#include "engine/import/Mp3InfoFrames.h"
#include "engine/import/OggVorbisHeaders.h"
#include "engine/import/OggVorbisLength.h"
#include "engine/import/Resampling.h"
#include "engine/import/WavChunks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace quorelle
{
namespace
{
// JUCE's WAV and AIFF readers believe the data length in the header and read
// silence past the real end of a cut-off file. Only the frames that are there
// count.
void trimToFramesPresent (juce::AudioFormatReader& reader, std::optional<std::int64_t> dataStart,
                          juce::int64 bytesPerFrame, const juce::MemoryBlock& bytes)
{
    if (! dataStart || bytesPerFrame <= 0)
        return;
    const auto present =
        std::max<juce::int64> (static_cast<juce::int64> (bytes.getSize()) - *dataStart, 0) / bytesPerFrame;
    reader.lengthInSamples = std::min (reader.lengthInSamples, present);
}

void trimWavToFramesPresent (juce::AudioFormatReader& reader, const juce::MemoryBlock& bytes)
{
    const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * reader.bitsPerSample / 8;
    trimToFramesPresent (reader, wavDataStart (bytes.getData(), bytes.getSize()), bytesPerFrame, bytes);
}

void trimAiffToFramesPresent (juce::AudioFormatReader& reader, const juce::MemoryBlock& bytes)
{
    // As JUCE's reader reckons it, from two signed 16-bit fields taken as
    // unsigned: a frame of no bytes cannot be read at all (the reader would
    // divide by it).
    const auto bytesPerFrame = static_cast<int> ((reader.numChannels * reader.bitsPerSample) >> 3);
    // Without a sound data chunk JUCE's reader still takes the frame count of
    // "COMM" (and reads from nowhere in particular): no frames either.
    const auto dataStart = aiffDataStart (bytes.getData(), bytes.getSize());
    if (bytesPerFrame <= 0 || ! dataStart)
        reader.lengthInSamples = 0;
    else
        trimToFramesPresent (reader, dataStart, bytesPerFrame, bytes);
}

// The compressed formats whose readers take the length from the header and pad
// with silence where the data ends sooner.
bool padsToClaimedLength (juce::AudioFormat& format)
{
    return dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr ||
           dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr ||
           dynamic_cast<juce::MP3AudioFormat*> (&format) != nullptr;
}

// JUCE's FLAC and Ogg Vorbis readers keep a claimed length in 32 bits: a file
// that claims more would be read as a short one. The claim in full, when the
// reader has lost it.
std::optional<juce::int64> claimLostByReader (juce::AudioFormat& format, const juce::MemoryBlock& bytes,
                                              const FlacFrameCount* flacCount, const CancelTest& isCancelled)
{
    constexpr std::int64_t max32Bits = std::numeric_limits<std::uint32_t>::max();
    if (flacCount != nullptr && flacCount->claimedFrames() > static_cast<std::uint64_t> (max32Bits))
        return static_cast<juce::int64> (flacCount->claimedFrames()); // 36 bits
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
    {
        const auto claimed = oggVorbisClaimedFrames (bytes, isCancelled);
        if (claimed && (*claimed < 0 || *claimed > max32Bits))
            return *claimed;
    }
    return std::nullopt;
}

// JUCE's MP3 reader counts 1152 frames for every MP3 frame, where those of
// MPEG-2 and 2.5 hold 576, and keeps the Info header's frame count in a signed
// 32-bit int. The length in full is that count times the frames each MP3 frame
// holds. Without a count (or with one of 0, which the reader takes as none)
// the reader estimates the length from the file's size and its first frame,
// which a variable bit rate or a padded first frame leaves too short or too
// long: then the length is no more than an estimate, and the decoding goes by
// the data.
void takeMp3Length (DataEndReader& reader, const juce::MemoryBlock& bytes)
{
    const auto framesPerMpegFrame = mp3FramesPerMpegFrame (bytes.getData(), bytes.getSize());
    const auto count = mp3InfoFrameCount (bytes.getData(), bytes.getSize());
    if (count && *count > 0)
        reader.lengthInSamples = static_cast<juce::int64> (*count) * framesPerMpegFrame;
    else
        reader.takeLengthAsEstimate (reader.lengthInSamples / juceFramesPerMp3Frame * framesPerMpegFrame);
}

// JUCE's FLAC reader decodes a stream with a length as far as that length,
// and libFLAC's decoder gives it nothing for a frame whose checksum fails or
// whose samples overflow their bit depth: it decodes the frame, drops it and
// goes on to the next within the same call, so one read can decode a whole
// file of such frames (a few bytes each, and each as costly as 65536 samples
// on 8 channels) before it returns. Where a frame's number skips ahead, the
// decoder first gives silence for the gap, up to 50 of its blocks, in the
// same call, and the reader keeps only the last frame a call gives: it reads
// on a frame a call, each as costly as 51. The frame headers in the bytes
// bound that work without decoding. A stream whose headers announce no more
// than its length on its channels, gaps filled, and a few of the largest
// frames besides (for the headers that encoded data happens to hold), costs
// its reader no more than a real file of that length, and goes to it as it
// is: a real file does, damaged frames and all, since they are among the
// frames of its length. Beyond that, a decoding as far as the reader's would
// go counts the frames dropped on the way and the silence given for nothing,
// and a stream whose decoder drops or fills more than those few is
// refused. Not by the limits: its length is within them, but its frames do not
// decode. (A skip through the frames, which makes no samples, would cost half
// a decoding on every file and misses the frames dropped for their samples.)
// A length beyond the limits is refused by them before any decoding.
constexpr juce::int64 flacFramesBeyondLength = 64;
// The most a frame holds: 65536 samples on 8 channels.
constexpr juce::int64 largestFlacFrameSampleValues = 65536 * 8;

// The decoding, in sample values, of `frames` on `channels` and those few of
// the largest frames besides.
juce::int64 decodingAllowed (juce::int64 frames, std::uint32_t channels)
{
    return frames * static_cast<juce::int64> (channels) + flacFramesBeyondLength * largestFlacFrameSampleValues;
}

// Whether the frame headers announce no more than that.
bool headersBoundTheDecoding (const juce::MemoryBlock& bytes, juce::int64 frames, std::uint32_t channels,
                              const CancelTest& isCancelled)
{
    const auto work = decodingAllowed (frames, channels);
    return flacHeaderSampleValuesUpTo (bytes, work, isCancelled) <= work;
}

void requireFlacDecodingBounded (const juce::MemoryBlock& bytes, const FlacFrameCount& stream,
                                 const CancelTest& isCancelled)
{
    const auto rate = static_cast<double> (stream.sampleRate());
    const auto claimed = static_cast<juce::int64> (stream.claimedFrames());
    const auto channels = static_cast<juce::int64> (stream.channels());
    if (rate < minAudioRateHz || rate > maxAudioRateHz || channels < 1 || channels > maxAudioChannels ||
        static_cast<double> (claimed) > std::floor (maxAudioSeconds * rate))
        return;
    const auto allowed = decodingAllowed (claimed, stream.channels());
    if (flacHeaderWorkUpTo (bytes, allowed, stream.fixedBlockSize(), isCancelled).total() <= allowed)
        return;
    const auto overwrittenAllowed = flacFramesBeyondLength * largestFlacFrameSampleValues / channels;
    FlacFrameCount decoding (bytes, isCancelled);
    decoding.readUpTo (claimed, flacFramesBeyondLength, overwrittenAllowed);
    require (decoding.droppedFrames() <= flacFramesBeyondLength && decoding.overwrittenFrames() <= overwrittenAllowed,
             audioDecodingFailedMessage);
}

// JUCE's FLAC reader decodes a stream whose stream info gives no length it
// keeps (the low 32 bits of the count are 0) whole while it opens, to count
// it, before any limit applies: a few bytes a frame can hold hours of audio,
// or of frames whose checksums fail, which the decoder decodes and drops, or
// of silence the decoder fills in where the frame numbers skip ahead. The
// limits see the rate first, and then the samples that decoding gives, counted
// the way it gives them, as far as just past 360 s: what that count refuses,
// the limits would have refused after the reader's. The decoder goes on
// through frames it drops without giving a sample, so the count stops once it
// has dropped a few; such a stream is counted whole only when its frame
// headers announce no more than 360 s and those few of the largest frames
// besides, which bounds the work of that count and of the reader's after it,
// and is refused otherwise. A stream within all that goes on to that reader
// as it is.
//
// Where its first bytes already hold more than 360 s in frames that check,
// skimming them, not decoding, says so quicker: the decoding gives each of
// those frames (and more where the numbers skip ahead). Past its first bytes
// the skim would read on through a stream of small frames to its end, for no
// more than the decoding tells.
constexpr std::size_t flacSkimBytes = 1 << 16;

void requireFlacWithoutLengthWithinLimits (const juce::MemoryBlock& bytes, FlacFrameCount& skim,
                                           const CancelTest& isCancelled)
{
    const auto rate = static_cast<double> (skim.sampleRate());
    require (rate >= minAudioRateHz && rate <= maxAudioRateHz, audioLimitsMessage);
    const auto maxFrames = static_cast<juce::int64> (std::floor (maxAudioSeconds * rate));
    require (skim.skimUpTo (maxFrames + 1, flacSkimBytes) <= maxFrames, audioLimitsMessage);
    FlacFrameCount decoding (bytes, isCancelled);
    auto given = decoding.countUpTo (maxFrames + 1, flacFramesBeyondLength);
    if (decoding.droppedFrames() > flacFramesBeyondLength)
    {
        require (headersBoundTheDecoding (bytes, maxFrames + 1, skim.channels(), isCancelled), audioLimitsMessage);
        FlacFrameCount whole (bytes, isCancelled);
        given = whole.countUpTo (maxFrames + 1);
    }
    require (given <= maxFrames, audioLimitsMessage);
}

void requireFlacWithinLimits (const juce::MemoryBlock& bytes, const CancelTest& isCancelled)
{
    FlacFrameCount stream (bytes, isCancelled);
    if (static_cast<std::uint32_t> (stream.claimedFrames()) != 0)
        requireFlacDecodingBounded (bytes, stream, isCancelled);
    else if (stream.sampleRate() != 0)
        requireFlacWithoutLengthWithinLimits (bytes, stream, isCancelled);
}

std::unique_ptr<juce::AudioFormatReader> createWatchedReader (juce::AudioFormat& format, const juce::MemoryBlock& bytes,
                                                              const CancelTest& isCancelled)
{
    const auto isFlac = dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr;
    if (isFlac)
        requireFlacWithinLimits (bytes, isCancelled);
    // libvorbisfile and libvorbis build what an Ogg Vorbis file's headers ask
    // for, on the heap and the stack, unchecked: they are given no file whose
    // headers ask for more than real files need.
    const auto isOggVorbis = dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr;
    if (isOggVorbis && ! oggVorbisHeadersFit (bytes, isCancelled))
        return nullptr;
    auto stream = std::make_unique<WatchedInputStream> (bytes, isCancelled);
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), false));
    auto& watched = *stream;
    if (reader != nullptr)
        stream.release(); // the reader owns it now
    if (watched.wasCancelled())
        throw std::runtime_error (cancelledMessage);
    if (reader == nullptr)
        return nullptr;
    DataEndReader::FrameCount countFrames;
    std::shared_ptr<FlacFrameCount> flacCount;
    if (isFlac)
    {
        flacCount = std::make_shared<FlacFrameCount> (bytes, isCancelled);
        countFrames = [flacCount] (juce::int64 atLeast) { return flacCount->countUpTo (atLeast); };
    }
    const auto isMp3 = dynamic_cast<juce::MP3AudioFormat*> (&format) != nullptr;
    const auto dataEnd = isMp3 ? DataEndReader::DataEnd::failsTheRead : DataEndReader::DataEnd::padsWithSilence;
    const auto claim = claimLostByReader (format, bytes, flacCount.get(), isCancelled);
    auto watchedReader =
        std::make_unique<DataEndReader> (std::move (reader), watched, dataEnd, std::move (countFrames));
    // The limits see what the file claims.
    if (claim)
        watchedReader->lengthInSamples = *claim;
    if (isMp3)
        takeMp3Length (*watchedReader, bytes);
    return watchedReader;
}

void requireWithinLimits (const DecodedAudio& audio)
{
    require (audio.sampleRate >= minAudioRateHz && audio.sampleRate <= maxAudioRateHz && audio.channels >= 1 &&
                 audio.channels <= maxAudioChannels && audio.durationSeconds > 0.0 &&
                 audio.durationSeconds <= maxAudioSeconds,
             audioLimitsMessage);
}

double secondsOf (juce::int64 frames, double sampleRate)
{
    return sampleRate > 0.0 ? static_cast<double> (frames) / sampleRate : 0.0;
}

// The input frames a decoding limited to `monoSamples` reads at most: those
// the samples span and the rest of the block that completes them.
juce::int64 framesToDecode (std::size_t monoSamples, double sampleRate, juce::int64 totalFrames)
{
    const auto frames = static_cast<double> (monoSamples) * sampleRate / analysisRateHz + decodeBlockFrames;
    return frames < static_cast<double> (totalFrames) ? static_cast<juce::int64> (std::ceil (frames)) : totalFrames;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> createAudioReader (const juce::AudioFormatManager& formats,
                                                            const juce::File& file, const juce::MemoryBlock& bytes,
                                                            const CancelTest& isCancelled)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        if (padsToClaimedLength (*format))
        {
            if (auto reader = createWatchedReader (*format, bytes, isCancelled))
                return reader;
            continue;
        }

        const auto isWav = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr;
        const auto isAiff = dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
        if (isWav && ! wavMetadataChunksFit (bytes.getData(), bytes.getSize()))
            continue;
        // The Ogg pages in such a file reach libvorbisfile as a file of their own do.
        if (isWav && wavHoldsOggVorbis (bytes.getData(), bytes.getSize()) && ! oggVorbisHeadersFit (bytes, isCancelled))
            continue;
        if (isAiff && ! aiffMetadataChunksFit (bytes.getData(), bytes.getSize()))
            continue;
        auto* hiding = isWav ? createWavInputStream (bytes) : isAiff ? createAiffInputStream (bytes) : nullptr;
        auto* stream =
            hiding != nullptr ? hiding : new juce::MemoryInputStream (bytes.getData(), bytes.getSize(), false);
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream, true));
        if (reader == nullptr)
            continue;
        if (hiding != nullptr)
            hiding->readerHasOpened(); // the reader owns it now
        if (isWav)
            trimWavToFramesPresent (*reader, bytes);
        if (isAiff)
            trimAiffToFramesPresent (*reader, bytes);
        return reader;
    }
    return nullptr;
}

DecodedAudio decodeAudio (const juce::File& file, const juce::MemoryBlock& bytes, const CancelTest& isCancelled,
                          std::size_t monoSampleLimit)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats, isCancelled);
    const auto reader = createAudioReader (formats, file, bytes, isCancelled);
    require (reader != nullptr, unsupportedAudioMessage);
    return decodeAudio (*reader, isCancelled, monoSampleLimit);
}

DecodedAudio decodeAudio (juce::AudioFormatReader& reader, const CancelTest& isCancelled, std::size_t monoSampleLimit)
{
    DecodedAudio audio;
    audio.sampleRate = reader.sampleRate;
    audio.channels = static_cast<int> (reader.numChannels);
    auto totalFrames = reader.lengthInSamples;
    audio.durationSeconds = secondsOf (totalFrames, audio.sampleRate);
    if (const auto* watched = dynamic_cast<const DataEndReader*> (&reader); watched && watched->lengthIsEstimate())
    {
        // A length that is only an estimate limits nothing: the decoding goes
        // on until the data ends, or to one frame past the longest audio
        // allowed, which the limits then refuse.
        const auto limitFrames = static_cast<juce::int64> (std::floor (maxAudioSeconds * audio.sampleRate));
        audio.durationSeconds = secondsOf (std::min (totalFrames, limitFrames), audio.sampleRate);
        totalFrames = limitFrames + 1;
    }
    requireWithinLimits (audio);

    const auto channels = audio.channels;
    juce::AudioBuffer<float> block (channels, decodeBlockFrames);
    std::vector<float> mono (static_cast<std::size_t> (decodeBlockFrames));
    const auto channelScale = 1.0f / static_cast<float> (channels);
    MonoResampler resampler (audio.sampleRate);
    resampler.reserveFor (
        framesToDecode (monoSampleLimit, audio.sampleRate, std::min (reader.lengthInSamples, totalFrames)));

    double energySum = 0.0;
    bool stoppedAtLimit = false;
    for (juce::int64 start = 0; start < totalFrames; start += decodeBlockFrames)
    {
        throwIfCancelled (isCancelled);
        auto count = static_cast<int> (std::min<juce::int64> (decodeBlockFrames, totalFrames - start));
        // A reader that skips an unsupported sample layout writes nothing:
        // what it leaves must be silence, not the previous block.
        block.clear();
        require (reader.read (block.getArrayOfWritePointers(), channels, start, count), audioDecodingFailedMessage);
        // A reader that finds its data ending sooner than it claimed lowers its
        // length: the decoding ends there, and what follows is no audio.
        if (reader.lengthInSamples < start + count)
        {
            totalFrames = std::max (reader.lengthInSamples, start);
            count = static_cast<int> (totalFrames - start);
        }

        const auto* const* planes = block.getArrayOfReadPointers();
        bool inRange = true;
        for (int frame = 0; frame < count; ++frame)
        {
            double sum = 0.0;
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto value = planes[channel][frame];
                inRange &= std::abs (value) <= maxSampleMagnitude; // false for NaN as well
                sum += value;
            }
            const auto value = static_cast<float> (sum) * channelScale;
            mono[static_cast<std::size_t> (frame)] = value;
            energySum += static_cast<double> (value) * value;
        }
        require (inRange, nonFiniteSamplesMessage);
        throwIfCancelled (isCancelled); // reading and resampling a block take about as long
        resampler.addBlock (mono.data(), count);
        // A block's samples come from that block alone: what follows cannot
        // change those kept.
        if (resampler.output().size() >= monoSampleLimit && start + count < totalFrames)
        {
            totalFrames = start + count;
            stoppedAtLimit = true;
        }
    }

    // Decoding ended early: the audio is what was there.
    audio.durationSeconds = secondsOf (totalFrames, audio.sampleRate);
    requireWithinLimits (audio);
    audio.energy = std::sqrt (energySum / static_cast<double> (std::max<juce::int64> (totalFrames, 1)));
    require (stoppedAtLimit || audio.energy >= minAudioEnergy, silentAudioMessage);
    audio.mono = resampler.takeOutput();
    if (audio.mono.size() > monoSampleLimit)
        audio.mono.resize (monoSampleLimit);
    return audio;
}

} // namespace quorelle
