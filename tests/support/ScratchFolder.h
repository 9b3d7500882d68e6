#pragma once

#include "support/SmfBuilder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quorelle::test
{

// A fresh folder for one test's files, removed with everything in it afterwards.
class ScratchFolder
{
public:
    // mkdtemp picks the name and creates the folder in one step: test processes
    // run in parallel, and a name merely checked to be free could be taken by
    // another process before it is created (and then deleted under it).
    ScratchFolder() : folder (makeUniqueFolder()) {}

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
    static juce::File makeUniqueFolder()
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        std::string pattern = base.getChildFile ("quorelle-test-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a scratch folder");
        return juce::File (pattern);
    }

    juce::File folder;
};

} // namespace quorelle::test
