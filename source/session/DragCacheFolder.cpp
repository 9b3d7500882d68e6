#include "session/DragCacheFolder.h"

#include "engine/support/Checks.h"
#include "session/PrivateFolder.h"
#include "session/UserDataFolder.h"

namespace quorelle
{

juce::File dragCacheFolder()
{
    const auto runtime = environmentText ("XDG_RUNTIME_DIR");
    if (juce::File::isAbsolutePath (runtime))
        return juce::File (runtime).getChildFile ("MIRAVOLTEKS_Quorelle_MIDI");

    const auto home = environmentText ("HOME");
    if (! juce::File::isAbsolutePath (home))
        return {};
    return juce::File (home).getChildFile (".cache/MIRAVOLTEKS/Quorelle/MIDI");
}

void prepareDragCacheFolder (const juce::File& folder)
{
    require (folder != juce::File(), dragCachePrepareMessage);
    require (createFoldersPrivately (folder), dragCachePrepareMessage);
    require (isPrivateFolder (folder), dragCachePrepareMessage);
}

} // namespace quorelle
