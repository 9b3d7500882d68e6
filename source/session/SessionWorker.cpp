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

std::uint64_t SessionController::post (Work work)
{
    std::uint64_t taskGeneration = 0;
    bool queued = false;
    {
        const std::lock_guard lock (mutex);
        taskGeneration = ++generation;
        tasks.clear(); // the newest command supersedes everything not yet started
        queued = startWorkerLocked();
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
    // Anything a task throws ends there: an exception that left this thread
    // would end the host. Only the newest task's failure is shown.
    try
    {
        task.work (task.generation);
    }
    catch (const std::exception& failure)
    {
        showFailure (task.generation, juce::String::fromUTF8 (failure.what()));
    }
    catch (...)
    {
        showFailure (task.generation, unexpectedFailureText);
    }
}

void SessionController::showFailure (std::uint64_t taskGeneration, const juce::String& message)
{
    const std::lock_guard lock (mutex);
    if (! isNewest (taskGeneration))
        return;
    busy = false;
    detail = message;
    status = failedStatusText;
    ++revision;
}

bool SessionController::isNewest (std::uint64_t taskGeneration) const
{
    return taskGeneration == generation.load() && ! threadShouldExit();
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
