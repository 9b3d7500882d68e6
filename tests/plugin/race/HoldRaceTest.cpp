#include "LockHook.h"

#include "HostStateBlocks.h"
#include "RestoreFixture.h"

#include "plugin/QuorelleProcessor.h"
#include "support/CaseNames.h"

#include <atomic>
#include <memory>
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

namespace
{
// How an earlier restore runs once the worker thread begins.
enum class RestoreRuns
{
    asItsOwnTask,   // the restore started the worker itself and is queued
    aheadOfACommand // refused a worker, it is carried by the command that starts one
};

struct HeldCommitCase
{
    const char* name;
    RestoreRuns runs;
};

void PrintTo (const HeldCommitCase& c, std::ostream* out)
{
    *out << c.name;
}

bool onTheWorker()
{
    const auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->getThreadName() == "Quorelle worker";
}

// An instance given a block (scale 4) whose restore waits, as `runs` says, for
// a worker thread that the system has granted but not yet begun.
struct WaitingRestore
{
    WaitingRestore (RestoreRuns runs, const juce::MemoryBlock& envelope, const juce::File& imported)
    {
        start.deferred = true;
        start.allowed = runs == RestoreRuns::asItsOwnTask;
        processor = std::make_unique<QuorelleProcessor> (start.function());
        older = hostState (*processor, envelope, 4);
        setState (*processor, older);
        if (runs == RestoreRuns::aheadOfACommand)
        {
            start.allowed = true;
            processor->controller.importFiles ({ imported.getFullPathName() }, 0.0, true);
        }
    }

    RefusableStart start;
    std::unique_ptr<QuorelleProcessor> processor; // goes before `start`
    juce::MemoryBlock older;
};

// The worker's locks of the controller's mutex up to the one its restore's
// commit publishes under, counted on an instance of its own: the first lock
// after it sees the commit.
int workerLocksToTheRestoresCommit (RestoreRuns runs, const juce::MemoryBlock& envelope, const juce::File& imported)
{
    WaitingRestore scratch (runs, envelope, imported);
    const auto* mutex = controllerMutexOf (*scratch.processor);
    std::atomic<int> locks { 0 };
    std::atomic<int> commitLock { 0 };
    armLockHookOnEveryThread (
        [&] (const void* locked)
        {
            if (locked != mutex || ! onTheWorker())
                return;
            const auto count = ++locks;
            if (commitLock.load() == 0 && scratch.processor->controller.lastCommitGeneration() != 0)
                commitLock = count - 1;
        });
    const bool begun = scratch.start.begin();
    const auto until = std::chrono::steady_clock::now() + waitLimit;
    while (begun && commitLock.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    disarmLockHookOnEveryThread();
    return commitLock.load();
}

// Waits, with a deadline, until the controller is idle past `revision`.
SessionSnapshot settledWith (QuorelleProcessor& processor, std::uint64_t revision)
{
    const auto until = std::chrono::steady_clock::now() + waitLimit;
    auto taken = processor.controller.snapshot();
    while ((taken.busy || taken.revision <= revision) && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::yield();
        taken = processor.controller.snapshot();
    }
    return taken;
}
} // namespace

class HeldCommitTest : public RestoreTest, public ::testing::WithParamInterface<HeldCommitCase>
{
};

// The host gives a block without a session while the worker has read the
// earlier block's session and waits at the lock its commit publishes under:
// the newer parameters and options stand, in the instance and in every save,
// and the earlier session never comes (a command it ran ahead of goes on).
TEST_P (HeldCommitTest, ANewerStateWithoutASessionStandsOverARestoreAtItsCommit)
{
    const auto runs = GetParam().runs;
    importAndGenerate (fixtureFile());
    const auto envelope = controller().serializedState();
    const auto imported = fixtureFile ("other.mid");
    const auto commitLock = workerLocksToTheRestoresCommit (runs, envelope, imported);
    ASSERT_GE (commitLock, 1) << "the restore never committed";
    RecordProperty ("commit lock", commitLock);

    WaitingRestore waiting (runs, envelope, imported);
    auto& processor = *waiting.processor;
    auto tree = juce::ValueTree::readFromData (waiting.older.getData(), waiting.older.getSize());
    tree.removeProperty ("session", nullptr);
    tree.setProperty ("scaleChoice", 2, nullptr);
    juce::MemoryOutputStream newer;
    tree.writeToStream (newer);

    const auto* mutex = controllerMutexOf (processor);
    Gate workerHeld, releaseWorker, workerLeft;
    std::atomic<int> locks { 0 };
    const ReleaseOnExit release { releaseWorker };
    armLockHookOnEveryThread (
        [&] (const void* locked)
        {
            if (locked != mutex || ! onTheWorker())
                return;
            const auto count = ++locks;
            // The worker's next lock comes once it has left the commit.
            if (count == commitLock + 1)
                workerLeft.open();
            if (count != commitLock)
                return;
            workerHeld.open();
            releaseWorker.wait();
        });
    ASSERT_TRUE (waiting.start.begin());
    ASSERT_TRUE (workerHeld.waitFor (waitLimit)) << "the worker never came to the commit's lock";
    ASSERT_EQ (processor.controller.lastCommitGeneration(), 0u);

    processor.setStateInformation (newer.getData(), static_cast<int> (newer.getDataSize()));
    EXPECT_EQ (processor.settings.scaleChoice.load(), 2);
    const auto whileHeld = savedStateOf (processor);
    const auto heldTree = juce::ValueTree::readFromData (whileHeld.getData(), whileHeld.getSize());
    EXPECT_EQ (static_cast<int> (heldTree["scaleChoice"]), 2);
    EXPECT_TRUE (heldTree["session"].toString() == juce::MemoryBlock().toBase64Encoding());

    const auto revision = processor.controller.currentRevision();
    releaseWorker.open();
    SessionSnapshot after;
    if (runs == RestoreRuns::aheadOfACommand)
    {
        after = settledWith (processor, revision); // the command the restore ran ahead of
        EXPECT_EQ (after.status, "Source analyzed. Check centre and BPM, then Generate.") << after.detail;
        ASSERT_EQ (after.state->sources.size(), 1u);
        EXPECT_EQ (after.state->sources[0].name, "other.mid");
    }
    else
    {
        ASSERT_TRUE (workerLeft.waitFor (waitLimit)) << "the worker never left the restore's commit";
        after = processor.controller.snapshot();
        EXPECT_EQ (after.status, "Cancelled. Previous result kept.");
        EXPECT_TRUE (after.state->sources.empty());
        EXPECT_EQ (processor.controller.lastCommitGeneration(), 0u);
    }
    EXPECT_EQ (processor.settings.scaleChoice.load(), 2);
    const auto saved = savedStateOf (processor);
    const auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (static_cast<int> (savedTree["scaleChoice"]), 2);
    EXPECT_TRUE (savedTree["session"].toString() == processor.controller.serializedState().toBase64Encoding());
}

INSTANTIATE_TEST_SUITE_P (Table, HeldCommitTest,
                          ::testing::Values (HeldCommitCase { "its own task", RestoreRuns::asItsOwnTask },
                                             HeldCommitCase { "ahead of a command", RestoreRuns::aheadOfACommand }),
                          [] (const ::testing::TestParamInfo<HeldCommitCase>& param)
                          { return caseNameFrom (param.param.name); });

// The host sets block A, with a session, while no worker can start, and on
// another thread block B, without one, which lands after A's post and before A
// holds its block. B is the newer state: a save returns B's parameters and
// options, not A's block, and A's session never comes once a worker starts.
TEST_F (HoldRaceTest, ABlockWithoutASessionBetweenAnEarlierPostAndItsHoldStands)
{
    importAndGenerate (fixtureFile());
    RefusableStart start;
    QuorelleProcessor processor { start.function() };
    const auto blockA = hostState (processor, controller().serializedState(), 4);
    auto tree = juce::ValueTree::readFromData (blockA.getData(), blockA.getSize());
    tree.removeProperty ("session", nullptr);
    tree.setProperty ("scaleChoice", 2, nullptr);
    juce::MemoryOutputStream blockB;
    tree.writeToStream (blockB);

    const auto* controllerMutex = controllerMutexOf (processor);
    ASSERT_NE (controllerMutex, nullptr);
    const auto setLocks = controllerLocksOfASet (blockA);
    ASSERT_GE (setLocks, 1);
    int locks = 0;
    bool landed = false;
    // The post is A's last lock of the controller's mutex; the next lock A's
    // thread takes comes once the post has returned.
    armLockHook (
        [&] (const void* mutex)
        {
            if (locks < setLocks)
            {
                locks += mutex == controllerMutex ? 1 : 0;
                return false;
            }
            std::thread hostThread (
                [&] { processor.setStateInformation (blockB.getData(), static_cast<int> (blockB.getDataSize())); });
            hostThread.join();
            landed = true;
            return true;
        });
    setState (processor, blockA);
    disarmLockHook();
    ASSERT_TRUE (landed) << "A's set took no lock after its post";
    ASSERT_EQ (processor.controller.snapshot().detail, "The background worker could not start. Try again.");

    EXPECT_EQ (processor.settings.scaleChoice.load(), 2);
    auto saved = savedStateOf (processor);
    auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (static_cast<int> (savedTree["scaleChoice"]), 2);
    EXPECT_TRUE (savedTree["session"].toString() == juce::MemoryBlock().toBase64Encoding());

    start.allowed = true;
    const auto revision = processor.controller.currentRevision();
    processor.controller.importFiles ({ fixtureFile ("other.mid").getFullPathName() }, 0.0, true);
    const auto imported = settledWith (processor, revision);
    EXPECT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;
    ASSERT_EQ (imported.state->sources.size(), 1u);
    EXPECT_EQ (imported.state->sources[0].name, "other.mid");
    EXPECT_EQ (processor.settings.scaleChoice.load(), 2);
}
