#include "plugin/QuorelleProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations made on a thread while it is inside a processed block.
namespace
{
thread_local bool insideBlock = false;
std::atomic<int> blockAllocations { 0 };

void* countedAllocation (std::size_t size)
{
    if (insideBlock)
        ++blockAllocations;
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// A play head that reports a running transport at 128 BPM.
class RunningPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setPpqPosition (4.0);
        return info;
    }
    double bpm = 128.0;
};
} // namespace

void* operator new (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocation (size);
}
void operator delete (void* memory) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

TEST (RealTimeBlock, AllocatesNothingAndPublishesTheHostTempo)
{
    QuorelleProcessor processor;
    RunningPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.enableAllBuses();
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    blockAllocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        buffer.applyGain (0.0f);
        buffer.setSample (0, 0, 1.0f);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (90)), 3);
        insideBlock = true;
        processor.processBlock (buffer, midi);
        insideBlock = false;
        ASSERT_TRUE (midi.isEmpty()) << "no MIDI goes back out";
        // The live note sounds through the preview; the output stays in range.
        ASSERT_LE (buffer.getMagnitude (0, 512), 1.0f);
    }
    EXPECT_EQ (blockAllocations.load(), 0);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 128.0);

    // A tempo outside 20..300 BPM, or none, publishes 0.
    playHead.bpm = 400.0;
    processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 0.0);
    processor.setPlayHead (nullptr);
    playHead.bpm = 128.0;
    processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 0.0);
}
