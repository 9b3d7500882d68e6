#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/SourceFile.h"
#include "support/ScratchFolder.h"

#include <string>

namespace quorelle::test
{

// Sources of files in `folder` for the availability checks: even ones present
// and unchanged, 1, 5, ... changed since they were saved, 3, 7, ... gone.
inline SessionState checkedSourceFiles (const ScratchFolder& folder, int count)
{
    SessionState state;
    for (int i = 0; i < count; ++i)
    {
        const auto bytes = "source " + std::to_string (i);
        const auto file = folder.write ("source" + juce::String (i) + ".mid", Bytes (bytes.begin(), bytes.end()));
        Source source;
        source.path = file.getFullPathName();
        source.hash = contentHash (bytes.data(), bytes.size());
        if (i % 4 == 1)
            source.hash = contentHash ("other", 5);
        if (i % 4 == 3)
            file.deleteFile();
        state.sources.push_back (source);
    }
    return state;
}

// "available " and a 1 or 0 per source, then " all" or " not all".
inline std::string availabilityText (const SessionState& state)
{
    std::string answers;
    for (const auto& source : state.sources)
        answers += source.available ? '1' : '0';
    return "available " + answers + (state.sourcesAvailable ? " all" : " not all");
}

} // namespace quorelle::test
