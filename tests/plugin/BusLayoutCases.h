#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quorelle::test
{

// Output and sidechain layouts with whether the plug-in takes them: the main
// output mono or stereo, the sidechain off, mono or stereo.
struct BusLayoutCase
{
    juce::AudioChannelSet output;
    juce::AudioChannelSet sidechain;
    bool supported;
};

inline std::vector<BusLayoutCase> busLayoutCases()
{
    using Set = juce::AudioChannelSet;
    return { { Set::stereo(), Set::disabled(), true },      { Set::stereo(), Set::stereo(), true },
             { Set::stereo(), Set::mono(), true },          { Set::mono(), Set::disabled(), true },
             { Set::mono(), Set::mono(), true },            { Set::mono(), Set::stereo(), true },
             { Set::create5point1(), Set::disabled(), false }, { Set::stereo(), Set::create5point1(), false },
             { Set::quadraphonic(), Set::stereo(), false } };
}

} // namespace quorelle::test
