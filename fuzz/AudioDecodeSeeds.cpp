// Writes the starting corpus of the audio decode fuzzer: short WAV files of
// each sample layout the reader knows, a cut-off one and one whose header
// claims more data than it holds.

#include "SeedFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
juce::MemoryBlock wavFile (double rate, int channels, int bits, int frames)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::MemoryOutputStream (block, false), rate, static_cast<unsigned int> (channels), bits, {}, 0));
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * static_cast<float> (std::sin (0.05 * (i + 7 * c))));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset();
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    if (! seeds.isReady())
        return 1;
    const auto write = [&seeds] (const juce::MemoryBlock& bytes) { seeds.write (bytes); };

    write (wavFile (8000.0, 1, 16, 200));
    write (wavFile (22050.0, 2, 24, 150));
    write (wavFile (44100.0, 1, 32, 100));
    write (wavFile (11025.0, 1, 8, 300));
    write (wavFile (48000.0, 3, 16, 64));

    auto cut = wavFile (16000.0, 2, 16, 200);
    cut.setSize (cut.getSize() - 301);
    write (cut);

    auto claimsMore = wavFile (8000.0, 1, 16, 100);
    auto* bytes = static_cast<std::uint8_t*> (claimsMore.getData());
    for (std::size_t i = 12; i + 8 <= claimsMore.getSize(); ++i)
        if (std::memcmp (bytes + i, "data", 4) == 0)
        {
            bytes[i + 6] = 0x40; // about 4 MiB of data promised
            break;
        }
    write (claimsMore);
    return 0;
}
