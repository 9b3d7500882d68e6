#include "plugin/QuorelleProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace
{
// Blocks as a host plays them: the transport running, a live note at sample 3
// of each, and a pulse on the sidechain, which shares its channels with the
// output.
struct LiveBlocks
{
    LiveBlocks()
    {
        processor.setPlayHead (&playHead);
        processor.enableAllBuses();
        processor.prepareToPlay (48000.0, 512);
        midi.ensureSize (1024);
    }

    // Renders `count` blocks, counting the allocations made inside each (and
    // those of `planted`, made inside the counted region too); answers the
    // loudest output sample.
    float render (int count, void (*planted)() = nullptr)
    {
        float loudest = 0.0f;
        for (int block = 0; block < count; ++block)
        {
            buffer.applyGain (0.0f);
            buffer.setSample (0, 0, 1.0f);
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (90)), noteSample);
            insideBlock = true;
            processor.processBlock (buffer, midi);
            if (planted != nullptr)
                planted();
            insideBlock = false;
            EXPECT_TRUE (midi.isEmpty()) << "no MIDI goes back out";
            loudest = std::max (loudest, buffer.getMagnitude (0, 512));
        }
        return loudest;
    }

    static constexpr int noteSample = 3;
    QuorelleProcessor processor;
    RunningPlayHead playHead;
    juce::AudioBuffer<float> buffer { 4, 512 };
    juce::MidiBuffer midi;
};

void plantAnAllocation()
{
    // An explicit call: a compiler may leave out the pair of a new-expression.
    ::operator delete (::operator new (32));
}
} // namespace

TEST (RealTimeBlock, TheCounterSeesAnAllocationMadeInsideTheBlock)
{
    LiveBlocks blocks;
    blockAllocations = 0;
    plantAnAllocation(); // outside the counted region
    EXPECT_EQ (blockAllocations.load(), 0);
    blocks.render (20, plantAnAllocation);
    EXPECT_EQ (blockAllocations.load(), 20);
}

TEST (RealTimeBlock, AllocatesNothingAndPublishesTheHostTempo)
{
    LiveBlocks blocks;
    auto& processor = blocks.processor;
    auto& buffer = blocks.buffer;
    auto& midi = blocks.midi;

    blockAllocations = 0;
    const auto first = blocks.render (1);
    // Before the note, the output is silent: the sidechain's pulse does not
    // reach it.
    for (int i = 0; i < LiveBlocks::noteSample; ++i)
        EXPECT_EQ (buffer.getSample (0, i), 0.0f) << i;
    const auto loudest = std::max (first, blocks.render (199));
    EXPECT_EQ (blockAllocations.load(), 0);
    // The live note sounds through the preview; the output stays in range.
    EXPECT_GT (loudest, 0.01f);
    EXPECT_LE (loudest, 1.0f);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 128.0);

    // A tempo outside 20..300 BPM, or none, publishes 0.
    blocks.playHead.bpm = 400.0;
    processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 0.0);
    processor.setPlayHead (nullptr);
    blocks.playHead.bpm = 128.0;
    processor.processBlock (buffer, midi);
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 0.0);
}
