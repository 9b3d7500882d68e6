#include "LockHook.h"

#include "HostStateBlocks.h"
#include "RestoreFixture.h"
#include "SlowRestore.h"

#include "plugin/QuorelleProcessor.h"

#include <thread>

using namespace quorelle;
using namespace quorelle::test;

namespace
{
juce::MemoryBlock hostState (QuorelleProcessor& processor, const juce::MemoryBlock& envelope, int scale)
{
    auto saved = savedStateOf (processor);
    auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    tree.setProperty ("session", envelope.toBase64Encoding(), nullptr);
    tree.setProperty ("scaleChoice", scale, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void setState (QuorelleProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// The address of the controller's mutex: the one lock its revision takes.
const void* controllerMutexOf (QuorelleProcessor& processor)
{
    const void* found = nullptr;
    armLockHook (
        [&] (const void* mutex)
        {
            found = mutex;
            return true;
        });
    processor.controller.currentRevision();
    disarmLockHook();
    return found;
}

// Waits, with a deadline, until the controller's revision has moved past
// `revision`; false when it did not.
bool revisionMovesPast (QuorelleProcessor& processor, std::uint64_t revision)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (processor.controller.currentRevision() == revision)
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

class HoldRaceTest : public RestoreTest
{
};

// The host sets block B while the restore of block A still runs, and A's commit
// lands while the host's thread is inside B's set: at the first other lock that
// thread takes once it has reached the controller. Up to B's post A may still
// commit; from the post on it cannot. B then fails; a save must still return B
// byte for byte, the block the project was last given.
TEST_F (HoldRaceTest, AnEarlierRestoresCommitInsideALaterSetLeavesTheLaterBlockHeld)
{
    importAndGenerate (fixtureFile());
    // A reads 4 GiB before it can commit: it is surely still running when B is set.
    const auto slow = slowToRestore (*controller().snapshot().state, folder);
    auto damaged = controller().serializedState().toString();
    const auto at = damaged.indexOf ("\"sha256\":\"") + 12;
    damaged = damaged.replaceSection (at, 1, damaged[at] == 'a' ? "b" : "a");

    QuorelleProcessor processor;
    const auto blockA = hostState (processor, writeSessionEnvelope (slow, {}, {}), 4);
    const auto blockB = hostState (processor, juce::MemoryBlock (damaged.toRawUTF8(), damaged.getNumBytesAsUTF8()), 6);
    const auto* controllerMutex = controllerMutexOf (processor);
    ASSERT_NE (controllerMutex, nullptr);

    setState (processor, blockA);
    const auto afterA = processor.controller.currentRevision();

    bool reachedController = false;
    bool landed = false;
    armLockHook (
        [&] (const void* mutex)
        {
            if (mutex == controllerMutex)
            {
                reachedController = true;
                return false;
            }
            if (! reachedController)
                return false;
            // Until B's post nothing but A moves the revision, and A's next move is
            // its commit (or its failure).
            landed = revisionMovesPast (processor, afterA);
            return true;
        });
    setState (processor, blockB);
    disarmLockHook();
    ASSERT_TRUE (reachedController);
    ASSERT_TRUE (landed) << "neither A's commit nor B's post came";

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    auto taken = processor.controller.snapshot();
    while (taken.busy && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::yield();
        taken = processor.controller.snapshot();
    }
    ASSERT_FALSE (taken.busy) << "B did not end";
    EXPECT_EQ (taken.detail, "Session encoding or checksum invalid.");
    EXPECT_EQ (savedStateOf (processor), blockB);
}
