#include "folders/UserDataFolder.h"

#include <cstdlib>

namespace quorelle
{
namespace
{
const char* const makerFolderName = "MIRAVOLTEKS";
} // namespace

juce::String environmentText (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

juce::File userApplicationDataFolder()
{
    // JUCE's own special location for this is ~/.config and ignores the XDG
    // variables, so the data folder is resolved here. A relative XDG_DATA_HOME
    // is invalid by the XDG rules and falls back like an unset one.
    const auto xdgDataHome = environmentText ("XDG_DATA_HOME");
    juce::File base;
    if (juce::File::isAbsolutePath (xdgDataHome))
        base = juce::File (xdgDataHome);
    else
    {
        const auto home = environmentText ("HOME");
        if (! juce::File::isAbsolutePath (home))
            return {};
        base = juce::File (home).getChildFile (".local").getChildFile ("share");
    }
    return base.isDirectory() ? base : juce::File();
}

FolderBelowBase userDataLocation (const juce::String& folder, const juce::String& leaf)
{
    FolderBelowBase place { userApplicationDataFolder(), { makerFolderName, folder } };
    if (leaf.isNotEmpty())
        place.names.add (leaf);
    return place;
}

juce::File userDataFolder (const juce::String& folder, const juce::String& leaf)
{
    return userDataLocation (folder, leaf).folder();
}

} // namespace quorelle
