#pragma once

#include "engine/Engine.h"
#include "support/ScratchFolder.h"

#include <unistd.h>

namespace quorelle::test
{

// `state` with sixteen copies of its first source, each on a sparse file of
// 256 MiB in `folder`: its restore reads 4 GiB before it can commit, which puts
// seconds between a host's set and the commit, where a save must return the
// block the host gave. The copies are unavailable (the files hold zeros).
inline SessionState slowToRestore (SessionState state, const ScratchFolder& folder)
{
    const auto first = state.sources.at (0);
    state.sources.clear();
    for (int i = 0; i < 16; ++i)
    {
        auto file = folder.path().getChildFile ("large" + juce::String (i) + ".wav");
        file.create();
        if (::truncate (file.getFullPathName().toRawUTF8(), maxSourceBytes) != 0)
            throw std::runtime_error ("cannot make a large file");
        auto source = first;
        source.path = file.getFullPathName();
        state.sources.push_back (source);
    }
    state.analysis = analyse (state.sources, state.tempoOverride, state.tonicOverride);
    state.hasResult = false;
    state.candidates.clear();
    state.selectedCandidate = -1;
    return state;
}

} // namespace quorelle::test
