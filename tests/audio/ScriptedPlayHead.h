#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorelle::test
{

// A host transport that a test sets between blocks.
struct ScriptedPlayHead : juce::AudioPlayHead
{
    ScriptedPlayHead() = default; // no position at all
    explicit ScriptedPlayHead (const PositionInfo& position) : info (position) {}

    juce::Optional<PositionInfo> getPosition() const override { return info; }
    juce::Optional<PositionInfo> info;
};

} // namespace quorelle::test
