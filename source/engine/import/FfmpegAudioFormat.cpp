#include "engine/import/FfmpegAudioFormat.h"

#include "engine/import/FfmpegMetadataItems.h"
#include "engine/import/Mp4IndexBounds.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace quorelle
{
namespace
{
constexpr int ioBufferBytes = 1 << 16;
constexpr int maxConsecutiveDecodeErrors = 64;
constexpr int packetsPerCancelPoll = 16;
// A stream that goes on for about a second without a sample has ended: no
// encoder's delay takes more than a few packets, while packets of a few bytes
// that decode to nothing would otherwise keep the decoder busy to the end of
// the file. A second's worth of AAC's 1024-sample frames at the stream's rate
// (at most the highest rate the analysis takes), and never fewer than these.
constexpr int minPacketsWithoutSamples = 16;
constexpr double samplesPerCountedPacket = 1024.0;
constexpr double maxCountedRateHz = 192000.0;

// MP4 family (m4a, mp4), raw ADTS AAC and ASF (wma, wmv, asf, wm). Nothing else
// may claim the bytes: some demuxers follow playlists or references to other
// files, which a source file must never be able to make us open.
constexpr const char* allowedDemuxers = "mov,aac,asf";

int readPacket (void* opaque, std::uint8_t* destination, int bytes)
{
    const auto got = static_cast<juce::InputStream*> (opaque)->read (destination, bytes);
    return got > 0 ? got : AVERROR_EOF;
}

std::int64_t seekStream (void* opaque, std::int64_t offset, int whence)
{
    auto* input = static_cast<juce::InputStream*> (opaque);
    const auto total = input->getTotalLength();
    if ((whence & AVSEEK_SIZE) != 0)
        return total >= 0 ? total : AVERROR (ENOSYS);

    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE)
    {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = input->getPosition();
        break;
    case SEEK_END:
        base = total;
        break;
    default:
        return AVERROR (EINVAL);
    }
    const auto target = base + offset;
    if (target < 0 || (total >= 0 && target > total) || ! input->setPosition (target))
        return AVERROR (EIO);
    return target;
}

int refuseToOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR (EPERM);
}

int packetsWithoutSamplesAllowed (int rateHz)
{
    const auto perSecond =
        std::ceil (std::min (static_cast<double> (rateHz), maxCountedRateHz) / samplesPerCountedPacket);
    return std::max (minPacketsWithoutSamples, static_cast<int> (perSecond));
}

// One pass of decoding from the start of the stream: demuxer, decoder and a
// converter to planar float at the stream's own rate (no resampling). The
// cancellation is polled as the packets are read.
class Decoder
{
public:
    Decoder (juce::InputStream& input, const CancelTest& isCancelled) : cancelTest (isCancelled)
    {
        if (! input.setPosition (0))
            return;

        auto* buffer = static_cast<unsigned char*> (av_malloc (ioBufferBytes));
        if (buffer == nullptr)
            return;
        io = avio_alloc_context (buffer, ioBufferBytes, 0, &input, readPacket, nullptr, seekStream);
        if (io == nullptr)
        {
            av_free (buffer);
            return;
        }

        format = avformat_alloc_context();
        if (format == nullptr)
            return;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO; // closing the context must never free our I/O context
        format->io_open = refuseToOpen;
        format->format_whitelist = av_strdup (allowedDemuxers);
        if (format->format_whitelist == nullptr || avformat_open_input (&format, nullptr, nullptr, nullptr) < 0)
            return; // avformat_open_input frees the context on failure
        if (avformat_find_stream_info (format, nullptr) < 0)
            return;

        const AVCodec* codec = nullptr;
        streamIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || codec == nullptr)
            return;
        for (unsigned int i = 0; i < format->nb_streams; ++i)
            if (static_cast<int> (i) != streamIndex)
                format->streams[i]->discard = AVDISCARD_ALL;

        context = avcodec_alloc_context3 (codec);
        if (context == nullptr || avcodec_parameters_to_context (context, format->streams[streamIndex]->codecpar) < 0)
            return;
        context->thread_count = 1;
        if (avcodec_open2 (context, codec, nullptr) < 0)
            return;
        maxPacketsWithoutSamples = packetsWithoutSamplesAllowed (context->sample_rate);

        packet = av_packet_alloc();
        frame = av_frame_alloc();
        open = packet != nullptr && frame != nullptr;
    }

    ~Decoder()
    {
        swr_free (&converter);
        av_channel_layout_uninit (&layout);
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&context);
        avformat_close_input (&format); // leaves our own I/O context alone
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }

    Decoder (const Decoder&) = delete;
    Decoder& operator= (const Decoder&) = delete;

    bool isOpen() const noexcept { return open; }
    int sampleRate() const noexcept { return rate; }
    int channels() const noexcept { return layout.nb_channels; }
    const float* plane (int channel) const noexcept { return planes[static_cast<std::size_t> (channel)].data(); }

    // Decodes the next frame into the planes and returns its length in sample
    // frames; 0 at the end of the stream, -1 when the stream changes its rate,
    // layout or sample format midway (which the reader does not follow).
    // Undecodable packets are skipped, as players do; a run of failures that
    // never yields audio ends the stream, so a damaged file cannot spin forever,
    // and so does a run of packets that decode to no samples. Both passes over
    // a file meet the same packets, so they end at the same sample. Throws
    // "Cancelled" when the cancellation holds at one of its polls.
    int decodeNextFrame()
    {
        if (! open || ended)
            return 0;

        for (int errors = 0; errors < maxConsecutiveDecodeErrors;)
        {
            const auto received = avcodec_receive_frame (context, frame);
            if (received == 0)
            {
                const auto frames = convert();
                av_frame_unref (frame);
                if (frames > 0)
                    packetsWithoutSamples = 0;
                if (frames != 0)
                    return frames;
                continue;
            }
            if (received == AVERROR_EOF)
                return 0;
            if (received != AVERROR (EAGAIN))
            {
                ++errors;
                continue;
            }
            if (draining)
                return 0;

            if (packetsRead++ % packetsPerCancelPoll == 0)
                throwIfCancelled (cancelTest);
            if (++packetsWithoutSamples > maxPacketsWithoutSamples)
            {
                ended = true;
                return 0;
            }
            if (av_read_frame (format, packet) < 0)
            {
                avcodec_send_packet (context, nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index != streamIndex)
            {
                av_packet_unref (packet);
                continue;
            }
            const auto sent = avcodec_send_packet (context, packet);
            av_packet_unref (packet);
            errors = sent < 0 ? errors + 1 : 0;
        }
        return 0;
    }

private:
    int convert()
    {
        const auto frames = frame->nb_samples;
        if (frames <= 0)
            return 0;

        if (converter == nullptr)
        {
            if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0 ||
                av_channel_layout_copy (&layout, &frame->ch_layout) < 0 ||
                swr_alloc_set_opts2 (&converter, &layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate, &layout,
                                     static_cast<AVSampleFormat> (frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init (converter) < 0)
            {
                open = false;
                return -1;
            }
            rate = frame->sample_rate;
            sampleFormat = frame->format;
            planes.resize (static_cast<std::size_t> (layout.nb_channels));
        }
        else if (frame->sample_rate != rate || frame->format != sampleFormat ||
                 av_channel_layout_compare (&frame->ch_layout, &layout) != 0)
        {
            open = false;
            return -1;
        }

        std::vector<std::uint8_t*> outputs (planes.size());
        for (std::size_t channel = 0; channel < planes.size(); ++channel)
        {
            planes[channel].resize (static_cast<std::size_t> (frames));
            outputs[channel] = reinterpret_cast<std::uint8_t*> (planes[channel].data());
        }
        const auto converted = swr_convert (converter, outputs.data(), frames,
                                            const_cast<const std::uint8_t**> (frame->extended_data), frames);
        // Same rate in and out: the converter must not hold anything back.
        if (converted != frames)
        {
            open = false;
            return -1;
        }
        return frames;
    }

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* converter = nullptr;
    AVChannelLayout layout {};
    const CancelTest& cancelTest;
    int streamIndex = -1;
    int rate = 0;
    int sampleFormat = -1;
    int maxPacketsWithoutSamples = minPacketsWithoutSamples;
    int packetsWithoutSamples = 0;
    std::uint64_t packetsRead = 0;
    bool open = false;
    bool draining = false;
    bool ended = false;
    std::vector<std::vector<float>> planes;
};

class FfmpegReader final : public juce::AudioFormatReader
{
public:
    FfmpegReader (juce::InputStream* stream, const juce::String& nameOfFormat, int rateHz, int channelCount,
                  juce::int64 totalFrames, CancelTest isCancelled)
        : juce::AudioFormatReader (stream, nameOfFormat), cancelTest (std::move (isCancelled))
    {
        sampleRate = rateHz;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        numChannels = static_cast<unsigned int> (channelCount);
        lengthInSamples = totalFrames;
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        // Going back means decoding again from the start: a fresh decoder gives
        // exactly the samples that were counted, which a demuxer seek (with its
        // priming and edit-list handling) would not promise.
        if (decoder == nullptr || startSampleInFile < position)
        {
            decoder.reset();
            decoder = std::make_unique<Decoder> (*input, cancelTest);
            position = 0;
            available = 0;
            cursor = 0;
        }

        while (position < startSampleInFile)
        {
            const auto refilled = refillIfEmpty();
            if (refilled != Refill::ready)
                return refilled == Refill::ended
                           ? endHere (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples)
                           : false;
            const auto skipped = static_cast<int> (std::min<juce::int64> (available, startSampleInFile - position));
            consume (skipped);
        }

        while (numSamples > 0)
        {
            const auto refilled = refillIfEmpty();
            if (refilled != Refill::ready)
                return refilled == Refill::ended
                           ? endHere (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples)
                           : false;
            const auto count = std::min (available, numSamples);
            for (int channel = 0; channel < numDestChannels; ++channel)
            {
                auto* destination = reinterpret_cast<float*> (destSamples[channel]);
                if (destination == nullptr)
                    continue;
                destination += startOffsetInDestBuffer;
                if (channel < static_cast<int> (numChannels))
                    std::copy_n (decoder->plane (channel) + cursor, count, destination);
                else
                    std::fill (destination, destination + count, 0.0f);
            }
            consume (count);
            startOffsetInDestBuffer += count;
            numSamples -= count;
        }
        return true;
    }

private:
    enum class Refill
    {
        ready,
        ended,
        failed
    };

    Refill refillIfEmpty()
    {
        if (available > 0)
            return Refill::ready;
        const auto frames = decoder->decodeNextFrame();
        if (frames == 0)
            return Refill::ended;
        if (frames < 0 || decoder->sampleRate() != static_cast<int> (sampleRate) ||
            decoder->channels() != static_cast<int> (numChannels))
            return Refill::failed;
        available = frames;
        cursor = 0;
        return Refill::ready;
    }

    // The stream ended before the length counted when it was opened.
    bool endHere (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, int numSamples)
    {
        return endReadAt (*this, position, destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);
    }

    void consume (int frames)
    {
        cursor += frames;
        available -= frames;
        position += frames;
    }

    CancelTest cancelTest;
    std::unique_ptr<Decoder> decoder;
    juce::int64 position = 0;
    int available = 0;
    int cursor = 0;
};
} // namespace

FfmpegAudioFormat::FfmpegAudioFormat (const juce::String& nameOfFormat, const juce::StringArray& extensions,
                                      CancelTest isCancelled)
    : ReadOnlyAudioFormat (nameOfFormat, extensions), cancelTest (std::move (isCancelled))
{
}

juce::Array<int> FfmpegAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000 };
}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    std::unique_ptr<juce::InputStream> owned (sourceStream);
    const auto giveBackStream = [&owned, deleteStreamIfOpeningFails]
    {
        if (! deleteStreamIfOpeningFails)
            owned.release();
    };
    if (owned == nullptr)
        return nullptr;

    juce::int64 totalFrames = 0;
    int rateHz = 0;
    int channelCount = 0;
    try
    {
        if (! ffmpegMetadataWithinLimit (*owned))
        {
            giveBackStream();
            return nullptr;
        }
        requireMp4IndexWithinBounds (*owned, cancelTest); // before FFmpeg sizes anything from the boxes
        Decoder counter (*owned, cancelTest);
        for (;;)
        {
            const auto frames = counter.decodeNextFrame();
            if (frames < 0)
            {
                totalFrames = 0; // a stream that changes its layout midway is refused
                break;
            }
            if (frames == 0)
                break;
            totalFrames += frames;
            if (static_cast<double> (totalFrames) > countLimitSeconds * counter.sampleRate())
                break;
        }
        rateHz = counter.sampleRate();
        channelCount = counter.channels();
    }
    catch (...)
    {
        giveBackStream();
        throw;
    }

    if (totalFrames <= 0 || rateHz <= 0 || channelCount <= 0)
    {
        giveBackStream();
        return nullptr;
    }
    return new FfmpegReader (owned.release(), getFormatName(), rateHz, channelCount, totalFrames, cancelTest);
}

} // namespace quorelle
