#pragma once

#include "session/JsonLineWriter.h"
#include "session/SessionController.h"
#include "session/SessionJsonWriter.h"
#include "support/Gate.h"
#include "support/ScratchFolder.h"
#include "support/SettledSnapshot.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace quorelle::test
{

// The small MIDI source the stand-in engine imports from `file`: two notes in
// one bar at 120 BPM, hashed with the file's real content.
inline Source standInSource (const juce::File& file)
{
    Source source;
    source.path = file.getFullPathName();
    source.name = file.getFileName();
    source.hash = contentHash (file);
    source.kind = midiSourceKind;
    source.tempo = 120.0;
    source.length = 3840;
    source.notes = { { 0, 480, 60, 100, 1 }, { 960, 1440, 64, 100, 1 } };
    return source;
}

// A stand-in engine: import makes a small MIDI source named after the file (its
// hash the file's real content hash), analysis derives its hash from the
// sources, composition makes a result whose id is its seed. Each call can be
// held on a hook, and every import is counted per file name.
struct StandInEngine
{
    std::mutex mutex;
    std::map<juce::String, int> imports;                                         // guarded
    std::map<juce::String, std::function<void (const CancelTest&)>> importHooks; // set before use
    std::function<void (const CancelTest&)> composeHook;                         // set before use
    std::function<void (const ParallelFor&)> analysisHook; // set before use; gets the import's ParallelFor
    int composeCalls = 0;                                  // guarded

    int importsOf (const juce::String& name)
    {
        const std::lock_guard lock (mutex);
        return imports[name];
    }

    SessionEngine calls()
    {
        SessionEngine engine;
        engine.importSource =
            [this] (const juce::File& file, double, const CancelTest& isCancelled, const ParallelFor& parallel)
        {
            {
                const std::lock_guard lock (mutex);
                ++imports[file.getFileName()];
            }
            if (const auto hook = importHooks.find (file.getFileName()); hook != importHooks.end())
                hook->second (isCancelled);
            if (analysisHook)
                analysisHook (parallel);
            return standInSource (file);
        };
        engine.analyse = [] (const std::vector<Source>& sources, double tempoOverride, int tonicOverride)
        {
            TrackDna dna;
            dna.bpm = tempoOverride > 0.0 ? tempoOverride : 120.0;
            dna.tonic = tonicOverride >= 0 ? tonicOverride : 0;
            dna.length = 3840;
            juce::String key;
            for (const auto& source : sources)
                key << source.hash << ":" << juce::String (source.offset) << ";";
            key << juce::String (dna.bpm) << juce::String (dna.tonic);
            dna.hash = juce::SHA256 (key.toUTF8()).toHexString();
            dna.tempoMap = { { 0, juce::MidiMessage::tempoMetaEvent (static_cast<int> (60000000.0 / dna.bpm)) } };
            return dna;
        };
        engine.compose =
            [this] (const SessionState& state, const Intent& intent, Operation, const CancelTest& isCancelled, int)
        {
            {
                const std::lock_guard lock (mutex);
                ++composeCalls;
            }
            if (composeHook)
                composeHook (isCancelled);
            Composition composition;
            composition.seed = state.seed;
            composition.id = juce::String::toHexString (static_cast<juce::int64> (state.seed)).paddedLeft ('0', 24);
            composition.sourceHash = state.analysis.hash;
            composition.length = 3840;
            composition.voiceCount = intent.voices;
            for (int role = 0; role < intent.voices; ++role)
                composition.roles[static_cast<std::size_t> (role)].notes = { { 0, 480, 60 + role, 90, role + 1 },
                                                                             { 480, 960, 62 + role, 90, role + 1 } };
            return composition;
        };
        return engine;
    }
};

// A worker start the system refuses until `allowed` is set, as under a thread
// limit while a project opens many instances; every attempt is counted. With
// `deferred` set as well, an allowed start is reported at once but the thread
// begins only at `begin`: what is posted until then stays queued, untaken.
struct RefusableStart
{
    std::atomic<bool> allowed { false };
    std::atomic<bool> deferred { false };
    std::atomic<int> attempts { 0 };
    std::atomic<juce::Thread*> startLater { nullptr }; // the posting thread writes; `begin` reads

    StartWorker function()
    {
        return [this] (juce::Thread& worker)
        {
            ++attempts;
            if (! allowed.load())
                return false;
            if (! deferred.load())
                return worker.startThread();
            startLater = &worker;
            return true;
        };
    }

    // Starts the worker whose start was deferred.
    bool begin()
    {
        auto* worker = startLater.load();
        return worker != nullptr && worker->startThread();
    }
};

// The stored fields of a state as one line of session JSON.
inline std::string sessionJson (const SessionState& state)
{
    return writeJsonLine (sessionToJson (state));
}

// The controller on a stand-in or the real engine, with its exchange and a
// scratch folder for source files.
class ControllerTest : public ::testing::Test
{
protected:
    static constexpr auto deadline = std::chrono::seconds (20);

    void useRealEngine() { realEngine = true; }

    SessionController& controller()
    {
        if (! made)
            made = std::make_unique<SessionController> (
                *exchange, realEngine ? SessionEngine::standard() : standIn.calls(), workerStart);
        return *made;
    }

    // A small file whose content (and so hash) follows its name.
    juce::File sourceFile (const juce::String& name)
    {
        const auto text = "source " + name;
        return folder.write (name, Bytes (text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8()));
    }

    juce::StringArray sourceFiles (int count, const juce::String& prefix = "s")
    {
        juce::StringArray files;
        for (int i = 0; i < count; ++i)
            files.add (sourceFile (prefix + juce::String (i) + ".mid").getFullPathName());
        return files;
    }

    // Waits, with a deadline, until the controller is idle past `revision`.
    SessionSnapshot settledAfter (std::uint64_t revision)
    {
        return settledSnapshotAfter (controller(), revision, deadline);
    }

    // Runs one command and waits for its outcome.
    template <typename Command>
    SessionSnapshot settle (Command command)
    {
        const auto before = controller().currentRevision();
        command (controller());
        return settledAfter (before + 1);
    }

    // A refused command fails with `message` and leaves the committed session,
    // its history flags and its envelope alone.
    void expectRefused (const std::function<void (SessionController&)>& command, const juce::String& message)
    {
        const auto before = controller().snapshot();
        const auto envelope = controller().serializedState();
        const auto taken = settle (command);
        EXPECT_EQ (taken.status, "Action failed. Previous source and result kept.") << message;
        EXPECT_EQ (taken.detail, message);
        EXPECT_EQ (taken.state, before.state) << message;
        EXPECT_EQ (taken.canUndo, before.canUndo) << message;
        EXPECT_EQ (taken.canRedo, before.canRedo) << message;
        EXPECT_EQ (controller().serializedState(), envelope) << message;
    }

    SessionSnapshot importCount (int count)
    {
        return settle ([&] (SessionController& c) { c.importFiles (sourceFiles (count), 0.0, false); });
    }

    SessionSnapshot generateOnce (int voices = 3, Operation operation = Operation::Generate, int role = -1)
    {
        Intent intent;
        intent.voices = voices;
        return settle ([&] (SessionController& c) { c.generate (intent, operation, role); });
    }

    std::unique_ptr<PlaybackExchange> exchange = std::make_unique<PlaybackExchange>();
    StandInEngine standIn;
    ScratchFolder folder;
    bool realEngine = false;
    StartWorker workerStart = startWorkerThread; // set before the first controller() to stand in for the start
    std::unique_ptr<SessionController> made;     // destroyed first
};

} // namespace quorelle::test
