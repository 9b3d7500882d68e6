#include "ControllerFixture.h"

#include "session/SessionEnvelope.h"
#include "support/CaseNames.h"

#include <array>
#include <atomic>
#include <thread>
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

// A host's session that the stand-in engine restores: one source, `name`, whose
// file is where it was.
class PendingRestoreTest : public WorkerStartTest
{
protected:
    juce::MemoryBlock envelopeWith (const juce::String& name)
    {
        SessionState saved;
        saved.sources = { standInSource (sourceFile (name)) };
        return writeSessionEnvelope (saved, {}, {});
    }

    // A restore the worker's refused start leaves pending, its completions counted in `counted`.
    std::uint64_t refusedRestore (const juce::MemoryBlock& envelope, std::atomic<int>& counted)
    {
        const auto token = controller().restore (envelope, [&counted] { ++counted; });
        const auto refused = controller().snapshot();
        EXPECT_EQ (refused.detail, notStartedText);
        EXPECT_FALSE (refused.busy);
        return token;
    }

    SessionSnapshot append (const juce::String& name)
    {
        return settle ([&] (SessionController& c)
                       { c.importFiles ({ sourceFile (name).getFullPathName() }, 0.0, true); });
    }

    static std::vector<juce::String> namesOf (const SessionSnapshot& taken)
    {
        std::vector<juce::String> names;
        for (const auto& source : taken.state->sources)
            names.push_back (source.name);
        return names;
    }

    std::atomic<int> completions { 0 };
};

// Refused a worker at project load, the host's restore runs first once a command
// starts one: the command applies on top of the host's session, which is already
// committed (the processor's hold can end) while the command runs, with the
// controller still busy for it.
TEST_F (PendingRestoreTest, ARestoreRefusedAWorkerRunsBeforeTheCommandThatStartsOne)
{
    const auto token = refusedRestore (envelopeWith ("saved.mid"), completions);
    EXPECT_LT (controller().lastCommitGeneration(), token);

    SessionSnapshot whileImporting;
    std::uint64_t commitWhileImporting = 0;
    int completionsWhileImporting = -1;
    standIn.importHooks["b.mid"] = [&] (const CancelTest&)
    {
        whileImporting = controller().snapshot();
        commitWhileImporting = controller().lastCommitGeneration();
        completionsWhileImporting = completions.load();
    };
    start.allowed = true;
    const auto imported = append ("b.mid");
    EXPECT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;
    EXPECT_EQ (namesOf (imported), (std::vector<juce::String> { "saved.mid", "b.mid" }));
    EXPECT_EQ (completions.load(), 1);

    EXPECT_EQ (completionsWhileImporting, 1);
    EXPECT_GE (commitWhileImporting, token);
    EXPECT_TRUE (whileImporting.busy);
    EXPECT_EQ (whileImporting.status, "Working...");
    EXPECT_EQ (namesOf (whileImporting), (std::vector<juce::String> { "saved.mid" }));

    // The command's undo step is the host's session.
    const auto undone = settle ([] (SessionController& c) { c.undo (false); });
    EXPECT_EQ (undone.status, "Undo restored.") << undone.detail;
    EXPECT_EQ (namesOf (undone), (std::vector<juce::String> { "saved.mid" }));
}

// The task that carries the pending restore may be superseded or cancelled at
// any moment: the restore stays pending until its own commit, runs once, and
// the newest command applies on top of it.
enum class CarrierEnd
{
    supersededWhileQueued, // a newer command drops it before the worker takes it
    cancelledWhileQueued,  // a cancel drops it; the next command carries the restore
    supersededWhenever,    // a newer command comes while it restores, or just before, or after
    supersededInItsCommand // a newer command comes after the restore's commit, while the command runs
};

struct CarrierCase
{
    const char* name;
    CarrierEnd end;
};

void PrintTo (const CarrierCase& c, std::ostream* out)
{
    *out << c.name;
}

class CarrierTest : public PendingRestoreTest, public ::testing::WithParamInterface<CarrierCase>
{
};

TEST_P (CarrierTest, ASupersededOrCancelledCarrierLeavesTheRestorePendingUntilItCommits)
{
    const auto end = GetParam().end;
    const auto token = refusedRestore (envelopeWith ("saved.mid"), completions);

    Gate entered, release;
    standIn.importHooks["a.mid"] = [&] (const CancelTest&)
    {
        entered.open();
        release.wait();
    };
    const bool queuedOnly = end == CarrierEnd::supersededWhileQueued || end == CarrierEnd::cancelledWhileQueued;
    start.deferred = queuedOnly;
    start.allowed = true;
    controller().importFiles ({ sourceFile ("a.mid").getFullPathName() }, 0.0, true);

    if (end == CarrierEnd::cancelledWhileQueued)
    {
        controller().cancel();
        ASSERT_TRUE (start.begin());
        // Nothing is queued: nothing has run, and nothing of the host's session
        // was committed, so a processor still returns the host's block.
        EXPECT_EQ (controller().snapshot().status, "Cancelled. Previous result kept.");
        EXPECT_LT (controller().lastCommitGeneration(), token);
        EXPECT_EQ (controller().serializedState().getSize(), 0u);
        EXPECT_EQ (completions.load(), 0);
    }
    if (end == CarrierEnd::supersededInItsCommand)
    {
        ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
        EXPECT_EQ (namesOf (controller().snapshot()), (std::vector<juce::String> { "saved.mid" }));
    }

    const auto before = controller().currentRevision();
    controller().importFiles ({ sourceFile ("b.mid").getFullPathName() }, 0.0, true);
    if (end == CarrierEnd::supersededWhileQueued)
    {
        ASSERT_TRUE (start.begin());
    }
    release.open();
    const auto imported = settledAfter (before);

    EXPECT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;
    EXPECT_EQ (namesOf (imported), (std::vector<juce::String> { "saved.mid", "b.mid" }));
    EXPECT_EQ (completions.load(), 1);
    EXPECT_GE (controller().lastCommitGeneration(), token);
    if (queuedOnly)
    {
        EXPECT_EQ (standIn.importsOf ("a.mid"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, CarrierTest,
    ::testing::Values (CarrierCase { "superseded while queued", CarrierEnd::supersededWhileQueued },
                       CarrierCase { "cancelled while queued", CarrierEnd::cancelledWhileQueued },
                       CarrierCase { "superseded whenever", CarrierEnd::supersededWhenever },
                       CarrierCase { "superseded in its command", CarrierEnd::supersededInItsCommand }),
    [] (const ::testing::TestParamInfo<CarrierCase>& param) { return caseNameFrom (param.param.name); });

// The newest restore wins: one refused as well takes the pending one's place,
// and one that starts the worker runs alone; the earlier one never runs.
TEST_F (PendingRestoreTest, ANewerRestoreReplacesAPendingOne)
{
    for (const bool newerRefused : { true, false })
    {
        SCOPED_TRACE (newerRefused ? "newer restore refused too" : "newer restore starts the worker");
        start.allowed = false;
        std::atomic<int> earlier { 0 };
        std::atomic<int> newer { 0 };
        refusedRestore (envelopeWith ("first.mid"), earlier);

        start.allowed = ! newerRefused;
        const auto before = controller().currentRevision();
        controller().restore (envelopeWith ("second.mid"), [&newer] { ++newer; });
        if (! newerRefused)
        {
            EXPECT_EQ (settledAfter (before).status, "Session and bounded history restored.");
        }
        start.allowed = true;

        const auto imported = append ("b.mid");
        EXPECT_EQ (namesOf (imported), (std::vector<juce::String> { "second.mid", "b.mid" })) << imported.detail;
        EXPECT_EQ (earlier.load(), 0);
        EXPECT_EQ (newer.load(), 1);
        made.reset(); // before the counters go
    }
}

// A pending restore is kept, with its completion, until it runs or the
// controller stops.
TEST_F (PendingRestoreTest, StopDropsAPendingRestore)
{
    auto held = std::make_shared<int> (0);
    const std::weak_ptr<int> watched = held;
    controller().restore (envelopeWith ("saved.mid"), [held = std::move (held)] { ++*held; });
    EXPECT_FALSE (watched.expired());
    controller().stop();
    EXPECT_TRUE (watched.expired());
}

// A pending restore that fails for a reason of its own shows its failure as any
// restore does, and the command that started the worker does not run: the user
// sees why the host's session is not there before any command of theirs
// replaces it. The next command runs as usual.
TEST_F (PendingRestoreTest, APendingRestoreThatFailsShowsItsFailureAndTheCommandDoesNotRun)
{
    auto text = envelopeWith ("saved.mid").toString();
    const auto at = text.indexOf ("\"sha256\":\"") + 12;
    text = text.replaceSection (at, 1, text[at] == 'a' ? "b" : "a");
    const auto token = refusedRestore (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), completions);

    start.allowed = true;
    const auto failed = append ("b.mid");
    EXPECT_EQ (failed.status, failedText);
    EXPECT_EQ (failed.detail, "Session encoding or checksum invalid.");
    EXPECT_TRUE (failed.state->sources.empty());
    EXPECT_EQ (standIn.importsOf ("b.mid"), 0);
    EXPECT_EQ (completions.load(), 0);
    EXPECT_LT (controller().lastCommitGeneration(), token);

    const auto imported = append ("b.mid");
    EXPECT_EQ (namesOf (imported), (std::vector<juce::String> { "b.mid" })) << imported.detail;
    EXPECT_EQ (completions.load(), 0);
}

// Where an earlier restore is when the host gives a newer state without a
// session of its own.
enum class DroppedAt
{
    pending,            // refused a worker: nothing runs it yet
    carriedWhileQueued, // a command that starts the worker carries it, not yet taken
    queuedItself        // it started the worker itself and is the newest command, not yet taken
};

// The newest state the host gave stands: the earlier restore never runs, its
// completion is let go at once, and the next command applies on the session
// as it was. A restore posted later is not dropped.
TEST_F (PendingRestoreTest, ANewerHostStateDropsTheEarlierRestoreAndItsCompletion)
{
    for (const auto at : { DroppedAt::pending, DroppedAt::carriedWhileQueued, DroppedAt::queuedItself })
    {
        SCOPED_TRACE (at == DroppedAt::pending              ? "pending"
                      : at == DroppedAt::carriedWhileQueued ? "carried by a queued command"
                                                            : "queued itself");
        auto completion = std::make_shared<std::atomic<int>> (0);
        const std::weak_ptr<std::atomic<int>> watched = completion;
        std::function<void()> done = [completion = std::move (completion)] { ++*completion; };

        start.allowed = at == DroppedAt::queuedItself;
        start.deferred = at != DroppedAt::pending;
        const auto token = controller().restore (envelopeWith ("saved.mid"), std::move (done));
        start.allowed = true;
        if (at == DroppedAt::carriedWhileQueued)
            controller().importFiles ({ sourceFile ("b.mid").getFullPathName() }, 0.0, true);

        const auto before = controller().snapshot();
        const auto dropToken = controller().dropEarlierRestores();
        const auto dropped = controller().snapshot();
        EXPECT_GE (dropToken, token);
        EXPECT_TRUE (watched.expired()) << "the dropped restore's completion is still held";
        if (at == DroppedAt::queuedItself)
        {
            EXPECT_EQ (dropped.status, "Cancelled. Previous result kept.");
            EXPECT_FALSE (dropped.busy);
        }
        else
        {
            // A command the restore waited for goes on as it was.
            EXPECT_EQ (dropped.status, before.status);
            EXPECT_EQ (dropped.busy, before.busy);
            EXPECT_EQ (dropped.revision, before.revision);
        }

        if (at != DroppedAt::pending)
        {
            ASSERT_TRUE (start.begin());
        }
        const auto imported = at == DroppedAt::carriedWhileQueued ? settledAfter (dropped.revision) : append ("b.mid");
        EXPECT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;
        EXPECT_EQ (namesOf (imported), (std::vector<juce::String> { "b.mid" }));

        const auto beforeLater = controller().currentRevision();
        EXPECT_GT (controller().restore (envelopeWith ("later.mid"), {}), dropToken);
        EXPECT_EQ (namesOf (settledAfter (beforeLater)), (std::vector<juce::String> { "later.mid" }));
        made.reset(); // a fresh controller for the next place
    }
}

// Once the restore has committed, a newer state without a session leaves the
// restored session, its status and its envelope alone.
TEST_F (PendingRestoreTest, ANewerHostStateAfterTheRestoreCommittedDropsNothing)
{
    start.allowed = true;
    const auto before = controller().currentRevision();
    controller().restore (envelopeWith ("saved.mid"), [this] { ++completions; });
    const auto restored = settledAfter (before);
    ASSERT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
    const auto envelope = controller().serializedState();

    controller().dropEarlierRestores();
    const auto after = controller().snapshot();
    EXPECT_EQ (after.status, restored.status);
    EXPECT_EQ (after.revision, restored.revision);
    EXPECT_EQ (after.state, restored.state);
    EXPECT_EQ (controller().serializedState(), envelope);
    EXPECT_EQ (completions.load(), 1);
}

// A host thread gives a newer state while the worker runs the pending restore
// ahead of the command that started it, or just before or after, and another
// takes saves meanwhile. Wherever it lands, the restore either committed before
// it, its completion run before the drop returned, or it never commits; the
// command applies on the session as it then is.
TEST_F (PendingRestoreTest, ANewerHostStateRacingTheRestoreAheadOfACommandLeavesOneOfTwoSessions)
{
    constexpr int rounds = 24;
    std::array<int, 2> outcomes {};
    for (int round = 0; round < rounds; ++round)
    {
        start.allowed = false;
        std::atomic<bool> dropReturned { false };
        std::atomic<int> ran { 0 };
        std::atomic<int> ranAfterTheDrop { 0 };
        controller().restore (envelopeWith ("saved.mid"),
                              [&]
                              {
                                  ++ran;
                                  ranAfterTheDrop += dropReturned.load() ? 1 : 0;
                              });
        start.allowed = true;

        Gate posted;
        std::atomic<bool> saving { true };
        std::thread saves (
            [&]
            {
                while (saving.load())
                    controller().serializedState();
            });
        std::thread host (
            [&]
            {
                posted.wait();
                controller().dropEarlierRestores();
                dropReturned = true;
            });
        const auto before = controller().currentRevision();
        controller().importFiles ({ sourceFile ("b.mid").getFullPathName() }, 0.0, true);
        posted.open();
        host.join();
        const auto imported = settledAfter (before);
        saving = false;
        saves.join();

        EXPECT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;
        EXPECT_EQ (ranAfterTheDrop.load(), 0);
        ASSERT_LE (ran.load(), 1);
        const auto expected = ran.load() == 1 ? std::vector<juce::String> { "saved.mid", "b.mid" }
                                              : std::vector<juce::String> { "b.mid" };
        EXPECT_EQ (namesOf (imported), expected);
        ++outcomes[static_cast<std::size_t> (ran.load())];
        made.reset(); // before the round's counters go
    }
    RecordProperty ("dropped", outcomes[0]);
    RecordProperty ("committed first", outcomes[1]);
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
