#pragma once

#include <juce_core/juce_core.h>

namespace quorelle::test
{

// A file of the source tree, named from the tree's root ("tests/support/...").
// __FILE__ is absolute in some builds and relative to the build folder in
// others (a compiler launcher may rewrite paths), so the root is found from
// where this header is when that is absolute, else by walking up from the test
// program, which lies below its build folder inside or beside the tree.
inline juce::File sourceTreeFile (const juce::String& pathFromRoot)
{
    const juce::String here (__FILE__);
    if (juce::File::isAbsolutePath (here))
        return juce::File (here).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile (
            pathFromRoot);

    for (auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
         folder.getParentDirectory() != folder; folder = folder.getParentDirectory())
    {
        const auto resolved = folder.getChildFile (here).getParentDirectory().getParentDirectory().getParentDirectory();
        if (resolved.getChildFile ("tests/support/SourceTree.h").existsAsFile())
            return resolved.getChildFile (pathFromRoot);
    }
    return {};
}

} // namespace quorelle::test
