#pragma once

#include "engine/records/SessionState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace quorelle
{

// What the editor and the processor read of the controller, taken whole under
// its mutex. The state is shared, never copied: it is the committed state as it
// was published, immutable, and stays alive while any snapshot holds it.
struct SessionSnapshot
{
    std::shared_ptr<const SessionState> state = std::make_shared<const SessionState>(); // never null
    juce::String status;
    juce::String detail;
    bool busy = false;
    bool canUndo = false;
    bool canRedo = false;
    std::uint64_t revision = 0;
    std::array<juce::File, 4> dragFiles; // all roles, then V1 to V3; empty without a cached file
};

} // namespace quorelle
