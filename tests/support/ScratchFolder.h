#pragma once

#include "support/SmfBuilder.h"

#include <juce_core/juce_core.h>

namespace quorelle::test
{

// A fresh folder for one test's files, removed with everything in it afterwards.
class ScratchFolder
{
public:
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("quorelle-test", "", false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& path() const noexcept { return folder; }

    juce::File write (const juce::String& name, const Bytes& bytes) const
    {
        auto file = folder.getChildFile (name);
        if (bytes.empty())
        {
            // JUCE's replaceWithData deletes the file for an empty block.
            file.deleteFile();
            file.create();
        }
        else
        {
            file.replaceWithData (bytes.data(), bytes.size());
        }
        return file;
    }

    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

private:
    juce::File folder;
};

} // namespace quorelle::test
