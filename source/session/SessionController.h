#pragma once

#include "engine/Engine.h"
#include "plugin/PlaybackExchange.h"
#include "session/AnalysisPool.h"
#include "session/SessionEngine.h"
#include "session/SessionSnapshot.h"
#include "session/StoredState.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorelle
{

inline const char* const initialStatusText = "Drop audio or MIDI to begin.";
inline const char* const workingStatusText = "Working...";
inline const char* const cancelledStatusText = "Cancelled. Previous result kept.";
inline const char* const failedStatusText = "Action failed. Previous source and result kept.";
inline const char* const unexpectedFailureText = "Unexpected internal error.";
inline const char* const workerNotStartedText = "The background worker could not start. Try again.";

// Starts the controller's worker thread; false when the system gives none (a
// thread limit, as when a project opens many instances at once).
using StartWorker = std::function<bool (juce::Thread& worker)>;
bool startWorkerThread (juce::Thread& worker);

// The session of one plug-in instance. Every command posts a task to one worker
// thread ("Quorelle worker"); the newest command supersedes every task not yet
// started and makes a running one stale. A task works on a copy of the committed
// state and ends in one commit, which publishes the new state, its envelope and
// its history in one step under the mutex and feeds the playback exchange. The
// command methods return at once; the editor polls `snapshot`.
class SessionController : private juce::Thread
{
public:
    // A worker that cannot start fails each command visibly, and every command
    // tries to start it again; `startWorker` lets a test refuse the start.
    explicit SessionController (PlaybackExchange& exchange, SessionEngine engine = SessionEngine::standard(),
                                StartWorker startWorker = startWorkerThread);
    ~SessionController() override;

    // Source commands (message thread).
    void importFiles (const juce::StringArray& files, double hostBpm, bool append);
    void removeSource (int index);
    void moveSource (int from, int to);
    void relinkSource (int index, const juce::File& file);
    void corrections (int tonic, double bpm, std::uint64_t seed, std::vector<std::int64_t> offsets);

    // Composition commands (message thread).
    void generate (const Intent& intent, Operation operation, int role);
    void selectCandidate (int index);
    void toggleLock (int role);
    void toggleMute (int role, bool solo);
    void undo (bool redo);

    // A saved envelope as the session, with `done` run under the mutex inside the
    // commit (host state thread). Returns the restore's token, the generation its
    // post took: the restore's own commit and the commits of every later command
    // carry this generation or a higher one, no earlier command's commit does.
    // A restore refused a worker stays pending: the first task that runs once a
    // worker starts runs it before its own command, so no later command commits
    // before it unless it fails for a reason of its own.
    std::uint64_t restore (juce::MemoryBlock envelope, std::function<void()> done);
    // The host gave a newer state without a session of its own (host state
    // thread): no restore posted before may commit after it. A pending restore
    // is dropped, and a task running it ahead of its command goes on to the
    // command without it; a restore that is itself the newest command, queued
    // or running, ends as a cancel does. Returns the token of the newer state:
    // every restore posted before has a token at or below it, every later one
    // a token above.
    std::uint64_t dropEarlierRestores();

    // Exports and capture adoption (message thread).
    void exportMidi (const juce::File& file, int role,
                     std::function<void (const juce::File&, const juce::String&)> done);
    void exportParts (const juce::File& folder);
    void exportReport (const juce::File& file);
    void recorded (std::vector<float> audio, std::vector<juce::MidiMessage> midi, double sampleRate, double bpm,
                   double hostBpm, bool midiRouting);

    // Posts a task that fails with `message` (the processor's capture timer).
    void failure (const juce::String& message);
    // Drops queued work and makes running work stale; nothing is committed.
    void cancel();
    // Ends the worker: returns once it has returned (the processor's destructor).
    void stop();

    SessionSnapshot snapshot() const;
    std::uint64_t currentRevision() const;
    // The last committed envelope's UTF-8 text (host state thread).
    juce::MemoryBlock serializedState() const;
    // The generation of the task whose commit was published last, 0 before the
    // first (any thread; takes no lock).
    std::uint64_t lastCommitGeneration() const;

    // Fraction 0..1 of the running command: worker writes, editor reads.
    std::atomic<float> progress { 0.0f };

private:
    using Work = std::function<void (std::uint64_t generation)>;

    struct Task
    {
        std::uint64_t generation = 0;
        Work work;
    };

    // What a restore needs to run, shared by its task and, while no worker has
    // run it, by `pendingRestore`.
    struct RestoreRequest
    {
        RestoreRequest (juce::MemoryBlock e, std::function<void()> d) : envelope (std::move (e)), done (std::move (d))
        {
        }

        const juce::MemoryBlock envelope;
        const std::function<void()> done;
        // Set under the mutex when a newer host state drops the request while it
        // is pending; the worker running it reads it without the lock to stop
        // early, and under the lock before its commit publishes.
        mutable std::atomic<bool> dropped { false };
    };

    void run() override;
    // Returns the task's generation. A `restoring` post that finds no worker
    // leaves its request pending; one that queues replaces any pending request.
    std::uint64_t post (Work work, std::shared_ptr<const RestoreRequest> restoring = {});
    // Under the mutex: starts the worker unless it runs or is being stopped;
    // false when it does not run.
    bool startWorkerLocked();
    void runTask (Task& task);
    // Worker, before a task's own work: runs the pending restore, if any, under
    // the task's generation; false when the task became stale meanwhile (the
    // request then stays pending). Throws the restore's own failure. A request
    // a newer host state drops ends without effect, and the task goes on.
    bool runPendingRestore (std::uint64_t generation, const std::shared_ptr<const RestoreRequest>& restoring);
    // Under the mutex: what `cancel` does.
    void cancelLocked();
    // Shows the newest task's failure; a pending `restoring` that the task ran
    // ends with it.
    void showFailure (std::uint64_t generation, const juce::String& message,
                      const std::shared_ptr<const RestoreRequest>& restoring = {});

    // Worker: the task is still the newest and the worker is not stopping.
    bool isNewest (std::uint64_t taskGeneration) const;
    // Worker: the pending restore being run ahead of a command was dropped.
    bool isRestoreAheadDropped() const;
    CancelTest cancelTestFor (std::uint64_t taskGeneration) const;

    // Worker: publishes `next` (commit and history), see SessionCommit.cpp.
    // False when the task became stale; throws when the state cannot be stored.
    // With `commandFollows` (a pending restore run before a task's command) the
    // controller stays busy with its "Working..." status for the command.
    bool commit (SessionState next, const juce::String& status, bool pushUndo, std::function<void()> onCommitted = {},
                 SharedParts shared = {}, bool commandFollows = false);
    // Worker, inside commit: writes the MIDI drag files of a result; false when
    // the commit became stale meanwhile.
    bool refreshDragCache (const SessionState& state, std::array<juce::File, 4>& files);
    bool isCommitStale() const;

    // Worker: a copy of the committed state for a task to change.
    SessionState committedCopy() const;

    // Worker: the task bodies.
    void importTask (std::uint64_t generation, const juce::StringArray& files, double hostBpm, bool append);
    void relinkTask (std::uint64_t generation, int index, const juce::File& file);
    void generateTask (std::uint64_t generation, const Intent& intent, Operation operation, int role);
    void undoTask (std::uint64_t generation, bool redo);
    // False when it became stale before its commit published; throws its failure.
    bool restoreTask (std::uint64_t generation, const juce::MemoryBlock& envelope, std::function<void()> onCommitted,
                      bool commandFollows);

    PlaybackExchange& exchange; // commit writes; audio thread reads
    const SessionEngine engine;
    const StartWorker startWorker;
    // The worker hands it to imports; its helpers run their chunks. It outlives
    // the worker, which waits for every chunk of its jobs before returning.
    AnalysisPool analysisPool;

    mutable std::mutex mutex;
    std::deque<Task> tasks;                      // guarded
    bool workerStarted = false;                  // guarded; posters start the worker under the mutex
    bool workerStopping = false;                 // guarded; stop sets it, so no post starts a worker after
    juce::WaitableEvent wakeEvent;               // posters signal; worker waits
    std::atomic<std::uint64_t> generation { 0 }; // post, cancel (a dropped restore's too), stop advance; worker reads
    // guarded; a restore refused a worker, not yet run to its end: the host's
    // state thread sets or replaces it (restore) or drops it for a newer state
    // (dropEarlierRestores), a restore that queues and stop drop it, the worker
    // reads it before each task and drops it in its commit or with its own
    // failure
    std::shared_ptr<const RestoreRequest> pendingRestore;
    // guarded; the generation the newest restore's post took: the host's state
    // thread writes it (restore) and reads it (dropEarlierRestores)
    std::uint64_t newestRestoreToken = 0;

    std::shared_ptr<const SessionState> viewState = std::make_shared<const SessionState>(); // guarded
    juce::String status { initialStatusText };                                              // guarded
    juce::String detail;                                                                    // guarded
    bool busy = false;                                                                      // guarded
    bool canUndo = false;                                                                   // guarded
    bool canRedo = false;                                                                   // guarded
    std::uint64_t revision = 0;                                                             // guarded
    std::array<juce::File, 4> dragFiles;                                                    // guarded
    std::shared_ptr<const std::string> savedEnvelope;     // guarded; the UTF-8 text, shared with the history's texts
    std::atomic<std::uint64_t> committedGeneration { 0 }; // commit writes under the mutex; any thread reads

    // Worker only; swapped in by commit under the mutex.
    std::shared_ptr<const SessionState> committedWhole = std::make_shared<const SessionState>();
    StoredState committedState;
    std::deque<StoredState> undoHistory; // oldest first
    std::deque<StoredState> redoHistory; // oldest first
    std::uint64_t runningGeneration = 0;
    // Worker only: the pending restore a task runs ahead of its command, while
    // it runs; its `dropped` makes its reading and its commit stale.
    const RestoreRequest* restoreAhead = nullptr;
};

} // namespace quorelle
