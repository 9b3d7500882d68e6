// Writes the starting corpus of the base64 fuzzer: writer texts of a few sizes
// behind a maximum byte, and the near misses the unit tests cover.

#include "SeedFolder.h"

#include <juce_core/juce_core.h>
#include <string>

int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    if (! seeds.isReady())
        return 1;

    const auto write = [&seeds] (unsigned char maximum, const std::string& text)
    {
        juce::MemoryBlock seed (&maximum, 1);
        seed.append (text.data(), text.size());
        seeds.write (seed);
    };

    for (const int size : { 0, 1, 2, 3, 4, 5, 45, 100 })
    {
        juce::MemoryBlock block (static_cast<size_t> (size));
        for (int i = 0; i < size; ++i)
            static_cast<unsigned char*> (block.getData())[i] = static_cast<unsigned char> (i * 37 + 11);
        write (0xff, block.toBase64Encoding().toStdString());
        write (static_cast<unsigned char> (size), block.toBase64Encoding().toStdString());
    }
    for (const auto* text : { "00.", "01.A", "1.+D", "3.gI=X", "99999999999.A", "18446744073709551616.A", "2...." })
        write (0xff, text);
    return 0;
}
