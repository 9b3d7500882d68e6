// Feeds arbitrary bytes, named as a WAV file, to the audio decoding. A refusal
// must be one of the decoder's messages; decoded audio must keep every limit
// the analysis relies on.

#include "engine/import/AudioDecoding.h"
#include "engine/import/Resampling.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool isDecoderMessage (const char* text)
{
    for (const auto* message :
         { quorelle::unsupportedAudioMessage, quorelle::audioLimitsMessage, quorelle::audioDecodingFailedMessage,
           quorelle::nonFiniteSamplesMessage, quorelle::silentAudioMessage })
        if (std::strcmp (text, message) == 0)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    try
    {
        const auto audio = quorelle::decodeAudio (juce::File ("/fuzz/input.wav"), bytes, {});
        check (audio.sampleRate >= quorelle::minAudioRateHz && audio.sampleRate <= quorelle::maxAudioRateHz, "rate");
        check (audio.channels >= 1 && audio.channels <= quorelle::maxAudioChannels, "channels");
        check (audio.durationSeconds > 0.0 && audio.durationSeconds <= quorelle::maxAudioSeconds, "duration");
        // The file cannot hold more frames than it has bytes.
        check (audio.durationSeconds * audio.sampleRate <= static_cast<double> (size), "length within the file");
        check (audio.energy >= quorelle::minAudioEnergy && std::isfinite (audio.energy), "energy");
        const auto expected = audio.durationSeconds * quorelle::analysisRateHz;
        check (std::abs (static_cast<double> (audio.mono.size()) - expected) <= 2.0, "resampled length");
        for (const auto sample : audio.mono)
            check (std::abs (sample) <= quorelle::maxSampleMagnitude, "mono range");
    }
    catch (const std::runtime_error& error)
    {
        check (isDecoderMessage (error.what()), "a refusal carries a decoder message");
    }
    return 0;
}
