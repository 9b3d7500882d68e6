#include "release/SupportFolder.h"

#include <cstdlib>

namespace miravolteks::release
{
namespace
{
juce::String environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// The same rule as the plug-in's own per-user data folder, kept here because
// this code links nothing but JUCE. JUCE's special location ignores the XDG
// variables; a relative XDG_DATA_HOME is invalid and falls back like an unset one.
juce::File userDataHome()
{
    const auto xdgDataHome = environment ("XDG_DATA_HOME");
    juce::File base;
    if (juce::File::isAbsolutePath (xdgDataHome))
        base = juce::File (xdgDataHome);
    else
    {
        const auto home = environment ("HOME");
        if (! juce::File::isAbsolutePath (home))
            return {};
        base = juce::File (home).getChildFile (".local").getChildFile ("share");
    }
    return base.isDirectory() ? base : juce::File();
}
} // namespace

juce::File sharedSupportFolder()
{
    const auto base = userDataHome();
    if (base == juce::File())
        return {};
    return base.getChildFile ("MIRAVOLTEKS").getChildFile ("Shared");
}

} // namespace miravolteks::release
