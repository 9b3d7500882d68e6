#pragma once

#include "HostStateBlocks.h"
#include "RestoreFixture.h"

#include "plugin/QuorelleProcessor.h"
#include "plugin/ValueTreeBlockCheck.h"
#include "support/SettledSnapshot.h"

#include <chrono>
#include <thread>

namespace quorelle::test
{

inline void setState (QuorelleProcessor& processor, const StateBytes& bytes)
{
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
}

inline juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

// What the processor saves, with "session" carrying `envelope` and
// "scaleChoice" set to `scale`.
inline juce::ValueTree hostTree (QuorelleProcessor& processor, const juce::MemoryBlock& envelope, int scale)
{
    auto tree = treeOf (savedStateOf (processor));
    tree.setProperty ("session", envelope.toBase64Encoding(), nullptr);
    tree.setProperty ("scaleChoice", scale, nullptr);
    return tree;
}

// Waits, with a deadline, until the processor's controller is idle past
// `revision`.
inline SessionSnapshot settledPast (QuorelleProcessor& processor, std::uint64_t revision)
{
    return settledSnapshotAfter (processor.controller, revision, std::chrono::seconds (30));
}

// A processor that holds a real session, restored from the fixture controller.
class HostStateSessionTest : public RestoreTest
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        importAndGenerate (fixtureFile());
        const auto revision = processor.controller.currentRevision();
        setState (processor, bytesOf (hostTree (processor, controller().serializedState(), 0)));
        const auto restored = settledPast (processor, revision + 1);
        ASSERT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
        session = processor.controller.serializedState().toBase64Encoding();
    }

    // The processor's next save: a block the check and JUCE's reader accept,
    // whose "session" is still the restored one.
    void expectNextSaveHoldsTheSession()
    {
        const auto saved = savedStateOf (processor);
        ASSERT_TRUE (isBoundedValueTreeBlock (saved.getData(), saved.getSize()));
        const auto tree = treeOf (saved);
        ASSERT_TRUE (tree.hasType ("QuorelleParameters"));
        EXPECT_EQ (tree["session"].toString(), session);
    }

    QuorelleProcessor processor;
    juce::String session;
};

} // namespace quorelle::test
