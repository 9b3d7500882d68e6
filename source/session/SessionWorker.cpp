#include "session/SessionController.h"

namespace quorelle
{
namespace
{
constexpr int idleWaitMilliseconds = 100;
} // namespace

bool startWorkerThread (juce::Thread& worker)
{
    return worker.startThread();
}

SessionController::SessionController (PlaybackExchange& exchangeToFeed, SessionEngine engineCalls,
                                      StartWorker startWorkerWith)
    : juce::Thread ("Quorelle worker"), exchange (exchangeToFeed), engine (std::move (engineCalls)),
      startWorker (std::move (startWorkerWith))
{
    committedState = storeState (*committedWhole, {});
    // Refused here, the start is tried again by the first command, which fails
    // visibly if the worker still cannot start.
    const std::lock_guard lock (mutex);
    startWorkerLocked();
}

SessionController::~SessionController()
{
    stop();
}

// The start is tried under the mutex, so that a command from the message thread
// and a restore from the host's state thread never start two workers; starting
// a thread does not wait for it, and the worker takes the mutex only once it runs.
bool SessionController::startWorkerLocked()
{
    if (! workerStarted && ! workerStopping)
        workerStarted = startWorker (*this);
    return workerStarted || workerStopping;
}

std::uint64_t SessionController::post (Work work, std::shared_ptr<const RestoreRequest> restoring)
{
    std::uint64_t taskGeneration = 0;
    bool queued = false;
    {
        const std::lock_guard lock (mutex);
        taskGeneration = ++generation;
        tasks.clear(); // the newest command supersedes everything not yet started
        queued = startWorkerLocked();
        // The newest restore wins: queued, it runs as any task; refused, it waits
        // for the first task a worker runs, in place of any earlier one.
        if (restoring)
        {
            pendingRestore = queued ? nullptr : std::move (restoring);
            newestRestoreToken = taskGeneration;
        }
        if (queued)
        {
            tasks.push_back ({ taskGeneration, std::move (work) });
            busy = true;
            detail = {};
            status = workingStatusText;
        }
        else
        {
            // Nothing would ever run the task: the command fails at once and
            // changes nothing, like any failed command, and the revision moves
            // as for a post and its failure.
            busy = false;
            detail = workerNotStartedText;
            status = failedStatusText;
            ++revision;
        }
        ++revision;
    }
    if (queued)
        wakeEvent.signal();
    return taskGeneration;
}

void SessionController::run()
{
    while (! threadShouldExit())
    {
        Task task;
        {
            const std::lock_guard lock (mutex);
            if (! tasks.empty())
            {
                task = std::move (tasks.front());
                tasks.pop_front();
            }
        }
        if (! task.work)
        {
            wakeEvent.wait (idleWaitMilliseconds);
            continue;
        }
        runTask (task);
    }
}

void SessionController::runTask (Task& task)
{
    runningGeneration = task.generation;
    if (! isNewest (task.generation))
        return;
    std::shared_ptr<const RestoreRequest> restoring;
    {
        const std::lock_guard lock (mutex);
        restoring = pendingRestore;
    }
    // Anything a task throws ends there: an exception that left this thread
    // would end the host. Only the newest task's failure is shown.
    try
    {
        if (restoring != nullptr && ! runPendingRestore (task.generation, restoring))
            return;
        task.work (task.generation);
    }
    catch (const std::exception& failure)
    {
        showFailure (task.generation, juce::String::fromUTF8 (failure.what()), restoring);
    }
    catch (...)
    {
        showFailure (task.generation, unexpectedFailureText, restoring);
    }
}

// The host's session comes first: the command was given while it had not been
// read, and applies on top of it. The request stays pending until its own
// commit drops it, so a task superseded or cancelled on the way hands it on to
// the next. When it fails for a reason of its own, the command does not run:
// its failure is what the user must see, and the processor keeps returning the
// host's block until a command the user gives knowing it commits. A newer host
// state drops it: it ends without effect, whatever it was doing (its failure
// too is no longer the user's), and the command applies on the session as it is.
bool SessionController::runPendingRestore (std::uint64_t taskGeneration,
                                           const std::shared_ptr<const RestoreRequest>& restoring)
{
    // Under the mutex, inside the restore's commit: the session is the host's
    // from the same moment as the request is done.
    const auto restored = [this, restoring]
    {
        if (pendingRestore == restoring)
            pendingRestore = nullptr;
        if (restoring->done)
            restoring->done();
    };
    restoreAhead = restoring.get();
    bool committed = false;
    try
    {
        committed = restoreTask (taskGeneration, restoring->envelope, restored, true);
    }
    catch (...)
    {
        if (! restoring->dropped.load())
        {
            restoreAhead = nullptr;
            throw;
        }
    }
    restoreAhead = nullptr;
    return committed || (restoring->dropped.load() && isNewest (taskGeneration));
}

void SessionController::showFailure (std::uint64_t taskGeneration, const juce::String& message,
                                     const std::shared_ptr<const RestoreRequest>& restoring)
{
    const std::lock_guard lock (mutex);
    // A stale task's failure may be only its cancellation: its pending restore
    // stays for the next task.
    if (! isNewest (taskGeneration))
        return;
    if (restoring != nullptr && pendingRestore == restoring)
        pendingRestore = nullptr;
    busy = false;
    detail = message;
    status = failedStatusText;
    ++revision;
}

bool SessionController::isNewest (std::uint64_t taskGeneration) const
{
    return taskGeneration == generation.load() && ! threadShouldExit();
}

bool SessionController::isRestoreAheadDropped() const
{
    return restoreAhead != nullptr && restoreAhead->dropped.load();
}

CancelTest SessionController::cancelTestFor (std::uint64_t taskGeneration) const
{
    return [this, taskGeneration] { return ! isNewest (taskGeneration); };
}

void SessionController::failure (const juce::String& message)
{
    post ([message] (std::uint64_t) { throw std::runtime_error (message.toStdString()); });
}

void SessionController::cancel()
{
    const std::lock_guard lock (mutex);
    cancelLocked();
}

// Busy under the newest restore's own generation, that restore is the newest
// command and has not ended: its task is queued or running (its commit, its
// failure and a cancel all clear busy, and a restore left pending never set it).
std::uint64_t SessionController::dropEarlierRestores()
{
    const std::lock_guard lock (mutex);
    if (pendingRestore != nullptr)
    {
        pendingRestore->dropped.store (true);
        pendingRestore = nullptr;
    }
    if (busy && generation.load() == newestRestoreToken)
        cancelLocked();
    return generation.load();
}

void SessionController::cancelLocked()
{
    ++generation;
    tasks.clear();
    busy = false;
    status = cancelledStatusText;
    ++revision;
}

void SessionController::stop()
{
    {
        const std::lock_guard lock (mutex);
        workerStopping = true;
        pendingRestore = nullptr;
    }
    signalThreadShouldExit();
    ++generation;
    wakeEvent.signal();
    stopThread (-1);
}

SessionSnapshot SessionController::snapshot() const
{
    const std::lock_guard lock (mutex);
    SessionSnapshot taken;
    taken.state = viewState;
    taken.status = status;
    taken.detail = detail;
    taken.busy = busy;
    taken.canUndo = canUndo;
    taken.canRedo = canRedo;
    taken.revision = revision;
    taken.dragFiles = dragFiles;
    return taken;
}

std::uint64_t SessionController::currentRevision() const
{
    const std::lock_guard lock (mutex);
    return revision;
}

juce::MemoryBlock SessionController::serializedState() const
{
    const std::lock_guard lock (mutex);
    return savedEnvelope ? juce::MemoryBlock (savedEnvelope->data(), savedEnvelope->size()) : juce::MemoryBlock();
}

std::uint64_t SessionController::lastCommitGeneration() const
{
    return committedGeneration.load();
}

SessionState SessionController::committedCopy() const
{
    return *committedWhole;
}

} // namespace quorelle
