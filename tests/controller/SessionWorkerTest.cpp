#include "ControllerFixture.h"

#include "session/SessionEnvelope.h"

#include <atomic>
#include <vector>

namespace quorelle::test
{
namespace
{
class SessionWorkerTest : public ControllerTest
{
protected:
    // Holds the import of `name` on the worker until `release` opens; `entered`
    // opens once the worker is inside it.
    void holdImport (const juce::String& name, Gate& entered, Gate& release, const char* failure = nullptr)
    {
        standIn.importHooks[name] = [&entered, &release, failure] (const CancelTest&)
        {
            entered.open();
            release.wait();
            if (failure != nullptr)
                throw std::runtime_error (failure);
        };
    }
};

// A worker start the system refuses until `allowed` is set, as under a thread
// limit while a project opens many instances; every attempt is counted.
struct RefusableStart
{
    std::atomic<bool> allowed { false };
    std::atomic<int> attempts { 0 };

    StartWorker function()
    {
        return [this] (juce::Thread& worker)
        {
            ++attempts;
            return allowed.load() && worker.startThread();
        };
    }
};

const juce::String failedText = "Action failed. Previous source and result kept.";
const juce::String notStartedText = "The background worker could not start. Try again.";

class WorkerStartTest : public SessionWorkerTest
{
protected:
    void SetUp() override { workerStart = start.function(); }
    void TearDown() override { made.reset(); } // before `start` goes

    RefusableStart start;
};

TEST_F (WorkerStartTest, ACommandFailsAtOnceWhileTheWorkerCannotStartAndRunsOnceItCan)
{
    const auto before = controller().snapshot();
    EXPECT_EQ (start.attempts.load(), 1); // the constructor's

    const auto a = sourceFile ("a.mid").getFullPathName();
    const auto refused = settle ([&] (SessionController& c) { c.importFiles ({ a }, 0.0, false); });
    EXPECT_EQ (refused.status, failedText);
    EXPECT_EQ (refused.detail, notStartedText);
    EXPECT_FALSE (refused.busy);
    EXPECT_EQ (refused.revision, before.revision + 2); // as for a post and its failure
    EXPECT_EQ (sessionJson (*refused.state), sessionJson (*before.state));
    EXPECT_EQ (controller().serializedState().getSize(), 0u);
    EXPECT_EQ (start.attempts.load(), 2);
    EXPECT_EQ (standIn.importsOf ("a.mid"), 0);

    start.allowed = true;
    const auto imported = settle ([&] (SessionController& c) { c.importFiles ({ a }, 0.0, false); });
    EXPECT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;
    ASSERT_EQ (imported.state->sources.size(), 1u);
    EXPECT_EQ (start.attempts.load(), 3);

    // A running worker is never started again.
    generateOnce (2);
    EXPECT_EQ (start.attempts.load(), 3);
}

// The host's state thread posts a restore at project load: refused, it shows the
// failure, runs no completion and commits nothing, so a processor still holds the
// block the host gave; the next restore from that thread starts the worker and
// runs.
TEST_F (WorkerStartTest, ARestoreFromAnotherThreadFailsVisiblyAndTheNextOneRuns)
{
    SessionState saved;
    saved.sources = { standInSource (sourceFile ("saved.mid")) };
    const auto envelope = writeSessionEnvelope (saved, {}, {});

    std::atomic<int> completions { 0 };
    const auto restoreFromStateThread = [&]
    {
        std::uint64_t token = 0;
        const auto before = controller().currentRevision();
        std::thread stateThread ([&] { token = controller().restore (envelope, [&] { ++completions; }); });
        stateThread.join();
        return std::make_pair (token, settledAfter (before + 1));
    };

    const auto [refusedToken, refused] = restoreFromStateThread();
    EXPECT_EQ (refused.status, failedText);
    EXPECT_EQ (refused.detail, notStartedText);
    EXPECT_FALSE (refused.busy);
    EXPECT_TRUE (refused.state->sources.empty());
    EXPECT_EQ (completions.load(), 0);
    EXPECT_LT (controller().lastCommitGeneration(), refusedToken);
    EXPECT_EQ (controller().serializedState().getSize(), 0u);

    start.allowed = true;
    const auto [token, restored] = restoreFromStateThread();
    EXPECT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
    ASSERT_EQ (restored.state->sources.size(), 1u);
    EXPECT_EQ (restored.state->sources[0].path, saved.sources[0].path);
    EXPECT_EQ (completions.load(), 1);
    EXPECT_GE (controller().lastCommitGeneration(), token);
    EXPECT_GT (controller().serializedState().getSize(), 0u);
}

TEST_F (SessionWorkerTest, StartsIdleWithTheOpeningStatusAndEmptyDragFiles)
{
    const auto taken = controller().snapshot();
    EXPECT_EQ (taken.status, "Drop audio or MIDI to begin.");
    EXPECT_FALSE (taken.busy || taken.canUndo || taken.canRedo);
    EXPECT_EQ (taken.revision, 0u);
    ASSERT_NE (taken.state, nullptr);
    EXPECT_TRUE (taken.state->sources.empty());
    for (const auto& file : taken.dragFiles)
        EXPECT_EQ (file, juce::File());
    EXPECT_EQ (controller().serializedState().getSize(), 0u);
}

TEST_F (SessionWorkerTest, ARunningCommandSupersededByANewerOneIsNeverCommitted)
{
    Gate entered, release;
    holdImport ("a.mid", entered, release);
    const auto a = sourceFile ("a.mid").getFullPathName();
    const auto b = sourceFile ("b.mid").getFullPathName();
    controller().importFiles ({ a }, 0.0, false);
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));

    controller().importFiles ({ b }, 0.0, false);
    const auto posted = controller().snapshot();
    EXPECT_TRUE (posted.busy);
    EXPECT_EQ (posted.status, "Working...");
    release.open();

    const auto taken = settledAfter (posted.revision);
    EXPECT_EQ (taken.status, "Source analyzed. Check centre and BPM, then Generate.");
    ASSERT_EQ (taken.state->sources.size(), 1u);
    EXPECT_EQ (taken.state->sources[0].path, b);
    EXPECT_EQ (taken.revision, posted.revision + 1); // one commit: A's was refused
    EXPECT_FALSE (taken.canRedo);
    EXPECT_TRUE (taken.canUndo);
}

TEST_F (SessionWorkerTest, AQueuedCommandThatIsSupersededNeverRuns)
{
    Gate entered, release;
    holdImport ("a.mid", entered, release);
    controller().importFiles ({ sourceFile ("a.mid").getFullPathName() }, 0.0, false);
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
    controller().importFiles ({ sourceFile ("b.mid").getFullPathName() }, 0.0, false); // queued
    controller().importFiles ({ sourceFile ("c.mid").getFullPathName() }, 0.0, false); // drops b
    const auto before = controller().currentRevision();
    release.open();

    const auto taken = settledAfter (before);
    EXPECT_EQ (standIn.importsOf ("b.mid"), 0);
    EXPECT_EQ (standIn.importsOf ("c.mid"), 1);
    EXPECT_EQ (taken.state->sources[0].name, "c.mid");
}

TEST_F (SessionWorkerTest, OnlyTheNewestFailureIsShown)
{
    Gate entered, release;
    holdImport ("a.mid", entered, release, "Old failure.");
    controller().importFiles ({ sourceFile ("a.mid").getFullPathName() }, 0.0, false);
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
    controller().failure ("Capture needs a valid host/manual BPM.");
    const auto before = controller().currentRevision();
    release.open();

    const auto taken = settledAfter (before);
    EXPECT_EQ (taken.status, "Action failed. Previous source and result kept.");
    EXPECT_EQ (taken.detail, "Capture needs a valid host/manual BPM.");
    EXPECT_EQ (taken.revision, before + 1);
    EXPECT_TRUE (taken.state->sources.empty());
}

TEST_F (SessionWorkerTest, ExceptionsOfAnyTypeFailTheCommandWithoutEndingTheWorker)
{
    standIn.importHooks["int.mid"] = [] (const CancelTest&) { throw 42; };
    auto taken = settle ([&] (SessionController& c)
                         { c.importFiles ({ sourceFile ("int.mid").getFullPathName() }, 0.0, false); });
    EXPECT_EQ (taken.status, "Action failed. Previous source and result kept.");
    EXPECT_EQ (taken.detail, "Unexpected internal error.");

    taken = importCount (1); // the worker still runs
    EXPECT_EQ (taken.status, "Source analyzed. Check centre and BPM, then Generate.");
}

TEST_F (SessionWorkerTest, CancelWhileIdleOnlyChangesTheStatus)
{
    importCount (1);
    const auto before = controller().snapshot();
    const auto envelope = controller().serializedState();
    controller().cancel();
    const auto taken = controller().snapshot();
    EXPECT_EQ (taken.status, "Cancelled. Previous result kept.");
    EXPECT_EQ (taken.revision, before.revision + 1);
    EXPECT_FALSE (taken.busy);
    EXPECT_EQ (taken.state, before.state);
    EXPECT_EQ (controller().serializedState(), envelope);
}

TEST_F (SessionWorkerTest, CancelReachesARunningImportThroughItsCancellationTest)
{
    Gate entered;
    std::atomic<bool> sawCancel { false };
    standIn.importHooks["long.mid"] = [&] (const CancelTest& isCancelled)
    {
        entered.open();
        while (! isCancelled())
            std::this_thread::yield();
        sawCancel = true;
        throwIfCancelled (isCancelled);
    };
    controller().importFiles ({ sourceFile ("long.mid").getFullPathName() }, 0.0, false);
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
    controller().cancel();
    const auto cancelled = controller().snapshot();
    importCount (1); // runs only once the cancelled import has returned
    EXPECT_TRUE (sawCancel);
    EXPECT_EQ (cancelled.status, "Cancelled. Previous result kept.");
    EXPECT_EQ (controller().snapshot().state->sources[0].name, "s0.mid");
}

TEST_F (SessionWorkerTest, FailureSupersedesAQueuedCommandAndShowsItsText)
{
    Gate entered, release;
    holdImport ("a.mid", entered, release);
    controller().importFiles ({ sourceFile ("a.mid").getFullPathName() }, 0.0, false);
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
    controller().importFiles ({ sourceFile ("b.mid").getFullPathName() }, 0.0, false);
    controller().failure ("No audio was captured.");
    const auto before = controller().currentRevision();
    release.open();
    const auto taken = settledAfter (before);
    EXPECT_EQ (taken.detail, "No audio was captured.");
    EXPECT_EQ (standIn.importsOf ("b.mid"), 0);
}

TEST_F (SessionWorkerTest, StopReturnsPromptlyDuringALongImport)
{
    Gate entered;
    standIn.importHooks["long.mid"] = [&] (const CancelTest& isCancelled)
    {
        entered.open();
        while (! isCancelled())
            std::this_thread::yield();
        throwIfCancelled (isCancelled);
    };
    controller().importFiles ({ sourceFile ("long.mid").getFullPathName() }, 0.0, false);
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
    const auto start = std::chrono::steady_clock::now();
    controller().stop();
    // A limit for a stop that waits on the import instead of cancelling it,
    // loose enough for the sanitizers on a busy machine.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (5));
    EXPECT_TRUE (controller().snapshot().state->sources.empty());
}

// Commands, cancels and snapshots from several threads at once: every
// observer sees the revision rise and never go back, and the worker ends idle.
TEST_F (SessionWorkerTest, PostsCancelsAndSnapshotsFromSeveralThreadsKeepTheRevisionRising)
{
    importCount (1);
    generateOnce (3);
    std::atomic<bool> go { false };
    std::atomic<int> faults { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                while (! go)
                    std::this_thread::yield();
                std::uint64_t last = 0;
                for (int i = 0; i < 200; ++i)
                {
                    if (t == 0)
                        controller().toggleMute (i % 3, i % 2 == 0);
                    else if (t == 1 && i % 10 == 0)
                        controller().cancel();
                    else if (t == 2)
                        controller().toggleLock (i % 3);
                    const auto taken = controller().snapshot();
                    faults += taken.revision < last ? 1 : 0;
                    faults += taken.state == nullptr ? 1 : 0;
                    last = taken.revision;
                }
            });
    go = true;
    for (auto& thread : threads)
        thread.join();
    const auto final = settle ([] (SessionController& c) { c.toggleLock (0); });
    EXPECT_EQ (faults.load(), 0);
    EXPECT_EQ (final.status, "Role lock updated.");
}

} // namespace
} // namespace quorelle::test
