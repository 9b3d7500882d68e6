#include "session/DragCacheFolder.h"

#include "engine/support/Checks.h"
#include "session/PrivateFolder.h"

#include <cstdlib>

namespace quorelle
{
namespace
{
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}
} // namespace

juce::File dragCacheFolder()
{
    const auto runtime = environment ("XDG_RUNTIME_DIR");
    if (juce::File::isAbsolutePath (runtime))
        return juce::File (runtime).getChildFile ("MIRAVOLTEKS_Quorelle_MIDI");

    const auto home = environment ("HOME");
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
