/*
 * Restores a real session through the hosted plug-in and checks that it commits and saves again
 * intact. fixtureEnvelope imports, analyses and composes a small MIDI file, then writes the state
 * with two undo steps. The tests put that envelope, as base64, into the component tree's "session"
 * property next to other options. committedState then polls the saved block while running the
 * message loop until the marker option is gone, which shows the restore committed. sessionJsonOf
 * decodes a saved session back to JSON for comparison.
 */
#include "HostedPlugin.h"

#include "engine/Engine.h"
#include "session/Session.h"
#include "plugin/SlowRestore.h"
#include "support/ScratchFolder.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace quorelle;
using namespace quorelle::test;

namespace
{
// A real session of one small MIDI file with a result and two undo steps (the
// empty start and the bare import), written as the controller writes it.
juce::MemoryBlock fixtureEnvelope (const juce::File& file, SessionState& state)
{
    // Reset first so every field not set below has its default; the caller's `state` ends up equal
    // to what is written, so tests can compare against it.
    state = {};
    state.sources = { importSource (file, 0.0, {}) };
    state.analysis = analyse (state.sources, 0.0, -1);
    // The state right after import, before composing, becomes the second undo step.
    const auto imported = state;
    Intent intent;
    intent.voices = 2;
    state.composition = compose (state, intent, Operation::Generate, {}, -1);
    state.hasResult = true;
    state.intent = intent;
    // The undo history runs from the empty start to the bare import, so a restore should report
    // two steps.
    return writeSessionEnvelope (state, { SessionState {}, imported }, {});
}

juce::var sessionJsonOf (const juce::ValueTree& tree, int& undoSteps)
{
    juce::MemoryBlock envelope;
    // 8u << 20 is 8388608 bytes, 8 MiB. A failed or empty decode returns a void var and leaves
    // undoSteps as the caller set it.
    if (! decodeBase64Strict (tree["session"].toString(), 8u << 20, envelope) || envelope.isEmpty())
        return {};
    const auto restored = readSessionEnvelope (envelope);
    undoSteps = static_cast<int> (restored.undoHistory.size());
    return sessionToJson (restored.state);
}

// Waits while the message loop runs until the component's state no longer
// carries `marker`, an option key that is read but never written: the restore
// has committed and a save is built afresh.
juce::ValueTree committedState (juce::AudioPluginInstance& instance, const char* marker)
{
    // After 30 seconds the tree is returned with the marker still in it, and the callers'
    // ASSERT_FALSE reports that.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    for (;;)
    {
        auto tree = treeOf (componentBlock (instance));
        if (! tree.hasProperty (marker) || std::chrono::steady_clock::now() > until)
            return tree;
        // Runs the message loop in 5 ms slices, so work posted to the message thread can proceed
        // between polls.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}
} // namespace

TEST (HostedSession, SaveBeforeTheRestoreCommitsReturnsTheBlock)
{
    ScratchFolder folder;
    const auto file = folder.write ("fixture.mid", midiFileBytes (evenNotes (16, 960, 480, 60)));
    SessionState original;
    fixtureEnvelope (file, original);
    const auto slow = slowToRestore (original, folder);

    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    auto tree = treeOf (componentBlock (*instance));
    tree.setProperty ("session", writeSessionEnvelope (slow, {}, {}).toBase64Encoding(), nullptr);
    tree.setProperty ("scaleChoice", 3, nullptr);
    tree.setProperty ("editorWidth", 1475, nullptr);
    const auto block = blockOf (tree);
    setComponentBlock (*instance, block);
    // Read before the commit, the component gives back the exact block it was handed, marker
    // included.
    EXPECT_EQ (componentBlock (*instance), block);

    const auto committed = committedState (*instance, "editorWidth");
    ASSERT_FALSE (committed.hasProperty ("editorWidth")) << "the restore did not commit";
    // The other options survive into the rebuilt save, while the marker alone is dropped.
    EXPECT_EQ (static_cast<int> (committed["scaleChoice"]), 3);
}

TEST (HostedSession, RoundTripBetweenTwoInstances)
{
    ScratchFolder folder;
    const auto file = folder.write ("fixture.mid", midiFileBytes (joined ({ evenNotes (16, 960, 480, 60),
                                                                            evenNotes (8, 1920, 960, 64, 480),
                                                                            evenNotes (4, 3840, 960, 48) })));
    SessionState original;
    const auto envelope = fixtureEnvelope (file, original);
    ASSERT_NO_THROW (readSessionEnvelope (envelope));

    auto first = loadBundle();
    ASSERT_NE (first, nullptr);
    auto tree = treeOf (componentBlock (*first));
    tree.setProperty ("session", envelope.toBase64Encoding(), nullptr);
    tree.setProperty ("scaleChoice", 3, nullptr);
    tree.setProperty ("channel1", 7, nullptr);
    tree.setProperty ("advanced", true, nullptr);
    tree.setProperty ("editorWidth", 1475, nullptr);
    // Changes a parameter child's value, so the round trip covers parameters as well as plain
    // options.
    tree.getChildWithProperty ("id", "density.bias").setProperty ("value", 0.3, nullptr);
    const auto block = blockOf (tree);
    setComponentBlock (*first, block);

    const auto firstState = committedState (*first, "editorWidth");
    ASSERT_FALSE (firstState.hasProperty ("editorWidth")) << "the restore did not commit";
    EXPECT_EQ (static_cast<int> (firstState["scaleChoice"]), 3);
    EXPECT_EQ (static_cast<int> (firstState["channel1"]), 7);
    EXPECT_TRUE (static_cast<bool> (firstState["advanced"]));
    EXPECT_NEAR (static_cast<double> (firstState.getChildWithProperty ("id", "density.bias")["value"]), 0.3, 1e-6);
    int undoSteps = -1;
    // Both states go through JSON text, so the restored session must match the original field for
    // field.
    EXPECT_EQ (juce::JSON::toString (sessionJsonOf (firstState, undoSteps)), juce::JSON::toString (sessionToJson (original)));
    EXPECT_EQ (undoSteps, 2);

    auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    auto handOver = firstState.createCopy();
    // The marker is put back, so the second instance's commit can be detected the same way.
    handOver.setProperty ("editorWidth", 1475, nullptr);
    setComponentBlock (*second, blockOf (handOver));
    const auto secondState = committedState (*second, "editorWidth");
    ASSERT_FALSE (secondState.hasProperty ("editorWidth"));
    // The second instance's save must be byte-identical to the first's.
    EXPECT_EQ (blockOf (secondState), blockOf (firstState));
    // The parameters as the plug-in holds them (values a commit applies off the
    // message thread reach JUCE's host side only through the wrapper's edits).
    for (const auto* id : { "generate.mode", "density.bias", "groove.adherence", "preview.level" })
        EXPECT_EQ (secondState.getChildWithProperty ("id", id)["value"], firstState.getChildWithProperty ("id", id)["value"]);
}
