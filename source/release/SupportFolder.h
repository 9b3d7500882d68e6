#pragma once

#include <juce_core/juce_core.h>

namespace miravolteks::release
{

// The per-user folder shared by the maker's plug-ins:
// <XDG data home>/MIRAVOLTEKS/Shared, where the data home is $XDG_DATA_HOME
// when that is an absolute path, else ~/.local/share. The empty File when the
// data home cannot be found or is not an existing directory. Creates nothing.
juce::File sharedSupportFolder();

} // namespace miravolteks::release
