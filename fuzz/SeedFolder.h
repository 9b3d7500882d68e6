#pragma once

// The corpus folder a seed writer fills, given as its only argument.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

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

        // The seed writers run side by side and share the corpus folders'
        // parent. JUCE's createDirectory fails when another writer makes that
        // parent between its check and its mkdir; the standard library's takes
        // a folder that appeared meanwhile as made.
        const std::filesystem::path path (folder.getFullPathName().toStdString());
        std::error_code error;
        std::filesystem::create_directories (path, error);
        std::error_code checkError;
        ready = std::filesystem::is_directory (path, checkError);
        if (! ready)
            std::fprintf (stderr, "%s: cannot make the corpus folder %s: %s\n",
                          argv[0], path.c_str(), error.message().c_str());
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
