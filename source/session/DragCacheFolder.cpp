/*
 * Picks where the MIDI drag cache lives from the environment, then opens it as a checked private
 * folder, turning any failed check into the cache's single prepare message. The overload that
 * takes a folder treats its parent as the base, so only that last folder is created and checked.
 */
#include "session/DragCacheFolder.h"

#include "engine/support/Checks.h"
#include "folders/UserDataFolder.h"

namespace quorelle
{

FolderBelowBase dragCacheLocation()
{
    // A relative XDG variable is invalid by the XDG rules and is passed over
    // like an unset one.
    const auto runtime = environmentText ("XDG_RUNTIME_DIR");
    if (juce::File::isAbsolutePath (runtime))
        return { juce::File (runtime), { "MIRAVOLTEKS_Quorelle_MIDI" } };

    const juce::StringArray names { "MIRAVOLTEKS", "Quorelle", "MIDI" };
    const auto cache = environmentText ("XDG_CACHE_HOME");
    if (juce::File::isAbsolutePath (cache))
        return { juce::File (cache), names };
    const auto home = environmentText ("HOME");
    // Without an absolute HOME the base is the empty File, so no path relative to the working
    // folder is ever guessed.
    if (! juce::File::isAbsolutePath (home))
        return { {}, names };
    return { juce::File (home).getChildFile (".cache"), names };
}

juce::File dragCacheFolder()
{
    return dragCacheLocation().folder();
}

FileDescriptor prepareDragCacheFolder (const FolderBelowBase& place)
{
    auto descriptor = preparePrivateFolder (place);
    require (static_cast<bool> (descriptor), dragCachePrepareMessage);
    return descriptor;
}

FileDescriptor prepareDragCacheFolder (const juce::File& folder)
{
    // An empty File has no parent or name to split into a base and a folder, so it is refused
    // before anything is touched.
    require (folder != juce::File(), dragCachePrepareMessage);
    return prepareDragCacheFolder (FolderBelowBase { folder.getParentDirectory(), { folder.getFileName() } });
}

} // namespace quorelle
