#include "LockHook.h"

#include "HostStateBlocks.h"
#include "RestoreFixture.h"

#include "plugin/QuorelleProcessor.h"

#include <atomic>
#include <thread>

using namespace quorelle;
using namespace quorelle::test;

namespace
{
constexpr auto waitLimit = std::chrono::seconds (60);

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

// How often a host's set of `block` locks the controller's mutex, counted on an
// instance of its own. The set's post is the last of them: what the set does
// before it (holding the block, say) comes before that lock.
int controllerLocksOfASet (const juce::MemoryBlock& block)
{
    QuorelleProcessor scratch;
    const auto* mutex = controllerMutexOf (scratch);
    int locks = 0;
    armLockHook (
        [&] (const void* locked)
        {
            locks += locked == mutex ? 1 : 0;
            return false;
        });
    setState (scratch, block);
    disarmLockHook();
    return locks;
}

// Waits, with a deadline, until the controller has published a commit.
bool aCommitLands (QuorelleProcessor& processor)
{
    const auto until = std::chrono::steady_clock::now() + waitLimit;
    while (processor.controller.lastCommitGeneration() == 0)
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Lets the worker go and stops the hooks on every path out of a test, before
// the processor (declared earlier) goes.
struct ReleaseOnExit
{
    Gate& worker;
    ~ReleaseOnExit()
    {
        worker.open();
        disarmLockHookOnEveryThread();
    }
};
} // namespace

class HoldRaceTest : public RestoreTest
{
};

// The host sets block A, then block B on another thread, and A's commit lands at
// the last moment it still can: B's set has done everything that comes before
// its post, which waits for the controller's lock while A commits. The worker is
// held at the controller's lock before A's commit until then. B then fails; a
// save must still return B byte for byte, the block the project was last given,
// although A's commit came after B's set began.
TEST_F (HoldRaceTest, AnEarlierRestoresCommitInsideALaterSetLeavesTheLaterBlockHeld)
{
    importAndGenerate (fixtureFile());
    const auto envelope = controller().serializedState();
    auto damaged = envelope.toString();
    const auto at = damaged.indexOf ("\"sha256\":\"") + 12;
    damaged = damaged.replaceSection (at, 1, damaged[at] == 'a' ? "b" : "a");

    QuorelleProcessor processor;
    const auto blockA = hostState (processor, envelope, 4);
    const auto blockB = hostState (processor, juce::MemoryBlock (damaged.toRawUTF8(), damaged.getNumBytesAsUTF8()), 6);
    const auto* controllerMutex = controllerMutexOf (processor);
    ASSERT_NE (controllerMutex, nullptr);
    const auto setLocks = controllerLocksOfASet (blockB);
    ASSERT_GE (setLocks, 1);

    Gate workerHeld, releaseWorker;
    const ReleaseOnExit release { releaseWorker };
    std::atomic<bool> heldOnce { false };
    armLockHookOnEveryThread (
        [&] (const void* mutex)
        {
            const auto* thread = juce::Thread::getCurrentThread();
            if (mutex != controllerMutex || thread == nullptr || thread->getThreadName() != "Quorelle worker" ||
                heldOnce.exchange (true))
                return;
            workerHeld.open();
            releaseWorker.wait();
        });

    setState (processor, blockA);
    ASSERT_TRUE (workerHeld.waitFor (waitLimit)) << "the worker never came to the controller's lock";
    ASSERT_EQ (processor.controller.lastCommitGeneration(), 0u);

    bool landed = false;
    std::thread hostThread (
        [&]
        {
            int locks = 0;
            armLockHook (
                [&] (const void* mutex)
                {
                    if (mutex != controllerMutex || ++locks < setLocks)
                        return false;
                    releaseWorker.open();
                    landed = aCommitLands (processor);
                    return true;
                });
            setState (processor, blockB);
            disarmLockHook();
        });
    hostThread.join();
    ASSERT_TRUE (landed) << "A's commit did not land before B's post";
    EXPECT_EQ (processor.settings.scaleChoice, 4); // A's options came with its commit

    const auto until = std::chrono::steady_clock::now() + waitLimit;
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
