// Decodes one audio file as the import's audio branch does and prints the
// outcome on one line: the refusal's message, or the rate, channels, duration,
// energy, the count of mono samples and a 64-bit FNV-1a digest of their bytes,
// so that two builds' results can be compared bit for bit.
//
//   quorelle_decode_one FILE

#include "engine/import/AudioDecoding.h"

#include <cstdint>
#include <cstdio>
#include <exception>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: quorelle_decode_one FILE\n");
        return 2;
    }
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    try
    {
        const auto audio = quorelle::decodeAudio (file, bytes, {});
        std::uint64_t digest = 14695981039346656037ull;
        const auto* data = reinterpret_cast<const unsigned char*> (audio.mono.data());
        for (std::size_t i = 0; i < audio.mono.size() * sizeof (float); ++i)
            digest = (digest ^ data[i]) * 1099511628211ull;
        std::printf ("ok rate=%.0f channels=%d seconds=%.17g energy=%.17g samples=%zu digest=%016llx\n",
                     audio.sampleRate, audio.channels, audio.durationSeconds, audio.energy, audio.mono.size(),
                     static_cast<unsigned long long> (digest));
    }
    catch (const std::exception& failure)
    {
        std::printf ("refused: %s\n", failure.what());
    }
    return 0;
}
