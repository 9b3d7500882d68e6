#pragma once

// The corpus folder a seed writer fills, given as its only argument.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>

namespace quorelle::fuzz
{

class SeedFolder
{
public:
    SeedFolder (int argc, char** argv)
    {
        if (argc != 2)
        {
            std::fprintf (stderr, "usage: %s <corpus folder>\n", argv[0]);
            return;
        }
        folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
        ready = folder.createDirectory().wasOk();
    }

    bool isReady() const noexcept { return ready; }

    void write (const void* data, std::size_t size)
    {
        folder.getChildFile ("seed-" + juce::String (index++)).replaceWithData (data, size);
    }

    void write (const std::string& text) { write (text.data(), text.size()); }
    void write (const juce::MemoryBlock& block) { write (block.getData(), block.getSize()); }

private:
    juce::File folder;
    bool ready = false;
    int index = 0;
};

} // namespace quorelle::fuzz
