#include "HostStateBlocks.h"
#include "RestoreFixture.h"
#include "SlowRestore.h"

#include "plugin/QuorelleProcessor.h"
#include "session/Base64Text.h"
#include "support/AudioFixtures.h"
#include "support/CaseNames.h"

using namespace quorelle;
using namespace quorelle::test;

namespace
{
juce::MemoryBlock stateOf (QuorelleProcessor& processor)
{
    return savedStateOf (processor);
}

void setState (QuorelleProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// A host state block carrying `envelope`, with scaleChoice set to `scale`.
juce::MemoryBlock hostState (QuorelleProcessor& from, const juce::MemoryBlock& envelope, int scale)
{
    auto block = stateOf (from);
    auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    tree.setProperty ("session", envelope.toBase64Encoding(), nullptr);
    tree.setProperty ("scaleChoice", scale, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Far beyond the seconds the slow restore takes on a busy machine: only a hang
// reaches it.
constexpr auto settleLimit = std::chrono::minutes (2);

// The controller's snapshot once it is idle past `pastRevision`; a failure when
// it never gets there.
SessionSnapshot settled (QuorelleProcessor& processor, std::uint64_t pastRevision)
{
    const auto until = std::chrono::steady_clock::now() + settleLimit;
    for (;;)
    {
        auto taken = processor.controller.snapshot();
        if (! taken.busy && taken.revision > pastRevision)
            return taken;
        if (std::chrono::steady_clock::now() > until)
        {
            ADD_FAILURE() << "the controller did not settle past revision " << pastRevision << ": " << taken.status;
            return taken;
        }
        std::this_thread::yield();
    }
}
} // namespace

// The processor's host state around a restore: a session the host gave is never
// lost by a save that comes before its restore commits, or after it fails.
class ProcessorRestoreTest : public RestoreTest
{
};

TEST_F (ProcessorRestoreTest, SaveBeforeTheRestoreCommitsReturnsTheBlockItself)
{
    importAndGenerate (fixtureFile());
    const auto slow = slowToRestore (*controller().snapshot().state, folder);
    QuorelleProcessor processor;
    const auto block = hostState (processor, writeSessionEnvelope (slow, {}, {}), 4);
    const auto revision = processor.controller.currentRevision();
    setState (processor, block);
    EXPECT_EQ (stateOf (processor), block);
    EXPECT_EQ (processor.settings.scaleChoice, 0);

    const auto restored = settled (processor, revision + 1);
    ASSERT_EQ (restored.status, "SOURCE MISSING / CHANGED - saved MIDI kept. Relink in Sources.") << restored.detail;
    EXPECT_EQ (processor.settings.scaleChoice, 4);
    // Once committed, a save is built from the committed session again.
    const auto saved = stateOf (processor);
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (tree["session"].toString(), processor.controller.serializedState().toBase64Encoding());
    EXPECT_EQ (static_cast<int> (tree["scaleChoice"]), 4);
}

TEST_F (ProcessorRestoreTest, FailedRestoreKeepsReturningTheBlockUntilALaterCommit)
{
    importAndGenerate (fixtureFile());
    auto text = controller().serializedState().toString();
    const auto at = text.indexOf ("\"sha256\":\"") + 12;
    text = text.replaceSection (at, 1, text[at] == 'a' ? "b" : "a");
    const juce::MemoryBlock damaged (text.toRawUTF8(), text.getNumBytesAsUTF8());

    QuorelleProcessor processor;
    processor.settings.scaleChoice = 2;
    const auto block = hostState (processor, damaged, 8);
    const auto revision = processor.controller.currentRevision();
    setState (processor, block);
    const auto failed = settled (processor, revision + 1);
    ASSERT_EQ (failed.detail, "Session encoding or checksum invalid.");
    EXPECT_EQ (processor.settings.scaleChoice, 2);
    EXPECT_EQ (stateOf (processor), block);

    // A later command's commit replaces the project's session: saves follow it.
    const auto beforeImport = processor.controller.currentRevision();
    processor.controller.importFiles ({ fixtureFile ("other.mid").getFullPathName() }, 0.0, false);
    const auto imported = settled (processor, beforeImport + 1);
    ASSERT_EQ (imported.state->sources.size(), 1u) << imported.detail;
    const auto saved = stateOf (processor);
    EXPECT_NE (saved, block);
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (tree["session"].toString(), processor.controller.serializedState().toBase64Encoding());
    EXPECT_EQ (static_cast<int> (tree["scaleChoice"]), 2);
}

TEST_F (ProcessorRestoreTest, SupersededRestoreAppliesNothingAndKeepsTheBlock)
{
    importAndGenerate (fixtureFile());
    QuorelleProcessor processor;
    // Slow to restore, so that the cancel surely comes before its commit.
    const auto slow = slowToRestore (*controller().snapshot().state, folder);
    const auto block = hostState (processor, writeSessionEnvelope (slow, {}, {}), 6);
    setState (processor, block);
    processor.controller.cancel();
    // Whatever was running is stale now: the task posted next runs only once
    // the worker has left it.
    const auto revision = processor.controller.currentRevision();
    processor.controller.failure ("marker");
    const auto after = settled (processor, revision);
    ASSERT_EQ (after.detail, "marker") << "the worker never reached the task after the superseded restore";
    EXPECT_EQ (processor.settings.scaleChoice, 0);
    EXPECT_TRUE (processor.controller.snapshot().state->sources.empty());
    EXPECT_EQ (stateOf (processor), block);
}

// A project opened while the system gives no thread: the restore cannot run
// then, and saves return the host's block. Once a thread can be had, the first
// command brings the host's session back, with its parameters and options, and
// applies on top of it; saves then hold both.
TEST_F (ProcessorRestoreTest, ARestoreRefusedAWorkerComesBackUnderTheFirstCommandOnceOneStarts)
{
    importAndGenerate (fixtureFile());
    const auto host = controller().snapshot();
    RefusableStart start;
    QuorelleProcessor processor { start.function() };
    const auto block = hostState (processor, controller().serializedState(), 4);
    setState (processor, block);
    ASSERT_EQ (processor.controller.snapshot().detail, "The background worker could not start. Try again.");
    EXPECT_EQ (stateOf (processor), block);
    EXPECT_EQ (processor.settings.scaleChoice, 0);

    start.allowed = true;
    EXPECT_EQ (stateOf (processor), block);
    const auto revision = processor.controller.currentRevision();
    processor.controller.toggleLock (0);
    const auto locked = settled (processor, revision);
    ASSERT_EQ (locked.status, "Role lock updated.") << locked.detail;
    EXPECT_EQ (processor.settings.scaleChoice, 4);

    const auto saved = stateOf (processor);
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    EXPECT_EQ (static_cast<int> (tree["scaleChoice"]), 4);
    juce::MemoryBlock envelope;
    ASSERT_TRUE (decodeBase64Strict (tree["session"].toString(), QuorelleProcessor::maxSessionBlockBytes, envelope));
    EXPECT_EQ (envelope, processor.controller.serializedState());
    const auto inSave = readSessionEnvelope (envelope);

    for (const auto* state : { locked.state.get(), &inSave.state })
    {
        ASSERT_EQ (state->sources.size(), 1u);
        EXPECT_EQ (state->sources[0].path, host.state->sources[0].path);
        EXPECT_EQ (state->sources[0].hash, host.state->sources[0].hash);
        ASSERT_TRUE (state->hasResult);
        EXPECT_EQ (state->composition.id, host.state->composition.id);
        EXPECT_TRUE (state->composition.roles[0].locked);
    }
    // Below the command's step, the host's history: the generate, then the import.
    ASSERT_EQ (inSave.undoHistory.size(), 3u);
    EXPECT_EQ (inSave.undoHistory.back().composition.id, host.state->composition.id);
    EXPECT_FALSE (inSave.undoHistory.back().composition.roles[0].locked);
    EXPECT_FALSE (inSave.undoHistory[1].hasResult);
    EXPECT_EQ (inSave.undoHistory[1].sources.size(), 1u);
}

TEST_F (ProcessorRestoreTest, RoundTripBetweenTwoInstances)
{
    importAndGenerate (fixtureFile());
    QuorelleProcessor first;
    const auto block = hostState (first, controller().serializedState(), 3);
    auto revision = first.controller.currentRevision();
    setState (first, block);
    const auto restored = settled (first, revision + 1);
    ASSERT_EQ (restored.status, "Session and bounded history restored.");
    first.parameters.getParameter ("groove.adherence")->setValueNotifyingHost (0.4f);
    first.settings.channel[2] = 9;

    QuorelleProcessor second;
    revision = second.controller.currentRevision();
    setState (second, stateOf (first));
    const auto copied = settled (second, revision + 1);
    EXPECT_EQ (copied.status, "Session and bounded history restored.");
    EXPECT_EQ (copied.canUndo, restored.canUndo);
    EXPECT_EQ (copied.state->composition.id, restored.state->composition.id);
    EXPECT_EQ (second.settings.scaleChoice, 3);
    EXPECT_EQ (second.settings.channel[2], 9);
    EXPECT_NEAR (second.parameters.getRawParameterValue ("groove.adherence")->load(), 0.4f, 1e-6f);
    EXPECT_EQ (second.controller.serializedState(), first.controller.serializedState());
}

// Preview samples are not stored with the session: an audio source whose file
// is where it was auditions after the project reopens as it did before, in the
// restored state and in its undo step, and the audio thread is given its audio.
TEST_F (ProcessorRestoreTest, AnAvailableAudioSourceAuditionsAfterAReopenAsBefore)
{
    const auto audio = folder.write ("clicks.wav", wavBytes (clickTrack (120.0, 6.0, 44100.0)));
    const auto midi = fixtureFile();
    QuorelleProcessor first;
    auto revision = first.controller.currentRevision();
    first.controller.importFiles ({ audio.getFullPathName(), midi.getFullPathName() }, 0.0, false);
    const auto imported = settled (first, revision + 1);
    ASSERT_EQ (imported.state->sources.size(), 2u) << imported.detail;
    revision = first.controller.currentRevision();
    Intent intent;
    intent.voices = 2;
    first.controller.generate (intent, Operation::Generate, -1);
    const auto generated = settled (first, revision + 1);
    ASSERT_TRUE (generated.state->hasResult) << generated.detail;
    const auto& saved = generated.state->sources[0];
    ASSERT_EQ (saved.kind, "Audio");
    ASSERT_FALSE (saved.previewSamples.empty());

    QuorelleProcessor reopened;
    revision = reopened.controller.currentRevision();
    setState (reopened, stateOf (first));
    const auto restored = settled (reopened, revision + 1);
    ASSERT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
    ASSERT_EQ (restored.state->sources.size(), 2u);
    for (const auto& source : restored.state->sources)
        EXPECT_TRUE (source.available) << source.name;
    EXPECT_EQ (restored.state->sources[0].previewSamples, saved.previewSamples);
    EXPECT_EQ (restored.state->sources[0].previewSampleRate, saved.previewSampleRate);
    EXPECT_TRUE (restored.state->sources[1].previewSamples.empty());

    PlaybackReader reader;
    ASSERT_TRUE (reader.claimSourceAudio (reopened.exchange));
    const auto* slot = reader.sourceAudio (reopened.exchange);
    ASSERT_EQ (slot->count, static_cast<int> (saved.previewSamples.size()));
    EXPECT_TRUE (std::equal (saved.previewSamples.begin(), saved.previewSamples.end(), slot->samples.get()));

    revision = reopened.controller.currentRevision();
    reopened.controller.undo (false);
    const auto undone = settled (reopened, revision + 1);
    ASSERT_EQ (undone.status, "Undo restored.") << undone.detail;
    EXPECT_FALSE (undone.state->hasResult);
    EXPECT_EQ (undone.state->sources[0].previewSamples, saved.previewSamples);
}

namespace
{
// What the host gives an instance after a block whose restore waits for a
// worker, and what must stand of it.
enum class Outcome
{
    standsAtOnce,    // no session of its own: its parameters and options stand, on the session as it is
    restoresInstead, // a session of its own, refused a worker as well: it comes back in the older one's place
    failsInstead,    // a session of its own that fails: the instance keeps what it had, not the older session
    ignored          // not accepted: the older block's restore goes on waiting
};

enum class Kind
{
    noSession,
    emptySessionText,
    emptyEnvelope,
    refusedSession,
    failingSession,
    notAValueTree,
    foreignTree,
    oversized,
    badBase64
};

struct NewerCase
{
    const char* name;
    Kind kind;
    Outcome outcome;
};

void PrintTo (const NewerCase& c, std::ostream* out)
{
    *out << c.name;
}

const NewerCase newerCases[] = {
    { "no session property", Kind::noSession, Outcome::standsAtOnce },
    { "an empty session text", Kind::emptySessionText, Outcome::standsAtOnce },
    { "a session of an empty block", Kind::emptyEnvelope, Outcome::standsAtOnce },
    { "a session refused a worker too", Kind::refusedSession, Outcome::restoresInstead },
    { "a session whose restore fails", Kind::failingSession, Outcome::failsInstead },
    { "bytes that are no value tree", Kind::notAValueTree, Outcome::ignored },
    { "a tree of another type", Kind::foreignTree, Outcome::ignored },
    { "a block one byte over the limit", Kind::oversized, Outcome::ignored },
    { "a session text with a leading zero", Kind::badBase64, Outcome::ignored },
};

constexpr int olderScale = 4;
constexpr int newerScale = 2;
constexpr float newerDensity = 0.9f;

juce::MemoryBlock blockOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

float densityIn (const juce::ValueTree& tree)
{
    return static_cast<float> (tree.getChildWithProperty ("id", "density.bias")["value"]);
}

float densityOf (QuorelleProcessor& processor)
{
    return processor.parameters.getRawParameterValue ("density.bias")->load();
}

// The names of the session's sources, in order, joined by commas.
std::string namesOf (const SessionSnapshot& taken)
{
    juce::StringArray names;
    for (const auto& source : taken.state->sources)
        names.add (source.name);
    return names.joinIntoString (",").toStdString();
}

// Whether a saved tree's session is the text of an empty block (printing a
// whole session text would bury the failure).
bool holdsNoSession (const juce::ValueTree& tree)
{
    return tree["session"].toString() == juce::MemoryBlock().toBase64Encoding();
}
// The newer block of `kind`: `older` with scale 2 and density 0.9, and for a
// session of its own `envelope`.
juce::MemoryBlock newerBlock (Kind kind, const juce::MemoryBlock& older, const juce::MemoryBlock& envelope)
{
    auto tree = juce::ValueTree::readFromData (older.getData(), older.getSize());
    tree.setProperty ("scaleChoice", newerScale, nullptr);
    tree.getChildWithProperty ("id", "density.bias").setProperty ("value", newerDensity, nullptr);
    switch (kind)
    {
    case Kind::noSession:
        tree.removeProperty ("session", nullptr);
        break;
    case Kind::emptySessionText:
        tree.setProperty ("session", juce::String(), nullptr);
        break;
    case Kind::emptyEnvelope:
        tree.setProperty ("session", juce::MemoryBlock().toBase64Encoding(), nullptr);
        break;
    case Kind::refusedSession:
        tree.setProperty ("session", envelope.toBase64Encoding(), nullptr);
        break;
    case Kind::failingSession:
        tree.setProperty ("session", withDamagedChecksum (envelope).toBase64Encoding(), nullptr);
        break;
    case Kind::badBase64:
        tree.setProperty ("session", "0" + envelope.toBase64Encoding(), nullptr);
        break;
    case Kind::foreignTree:
    {
        juce::ValueTree foreign ("OtherPlugin");
        foreign.copyPropertiesAndChildrenFrom (tree, nullptr);
        return blockOf (foreign);
    }
    case Kind::notAValueTree:
        return juce::MemoryBlock ("not a value tree at all", 23);
    case Kind::oversized:
    {
        const auto bytes = treeOfExactSize (tree, QuorelleProcessor::maxHostStateBytes + 1);
        return juce::MemoryBlock (bytes.data(), bytes.size());
    }
    }
    return blockOf (tree);
}

// What stands once a worker has started and one import (of "other.mid",
// appended) has run.
struct AfterImport
{
    std::string sources;
    int scale;
    bool newerParameters;
};

AfterImport afterImport (Outcome outcome)
{
    switch (outcome)
    {
    case Outcome::standsAtOnce:
        return { "other.mid", newerScale, true };
    case Outcome::restoresInstead:
        return { "second.mid,other.mid", newerScale, true };
    case Outcome::failsInstead:
        return { "other.mid", 0, false };
    case Outcome::ignored:
        return { "fixture.mid,other.mid", olderScale, false };
    }
    return {};
}
} // namespace

// A project block arrives while no thread can start, so its restore waits;
// the host then gives the instance another block (on revert, preset load or
// undo). Whatever it accepts later stands in the session, the parameters, the
// options and every save; what it ignores drops nothing.
class NewerHostStateTest : public ProcessorRestoreTest, public ::testing::WithParamInterface<NewerCase>
{
};

TEST_P (NewerHostStateTest, TheNewestStateTheHostGaveStands)
{
    const auto kind = GetParam().kind;
    const auto outcome = GetParam().outcome;
    importAndGenerate (fixtureFile());
    const auto olderEnvelope = controller().serializedState();
    const auto second = fixtureFile ("second.mid");
    settle ([&] (SessionController& c) { c.importFiles ({ second.getFullPathName() }, 0.0, false); });
    const auto secondEnvelope = controller().serializedState();

    RefusableStart start;
    QuorelleProcessor processor { start.function() };
    const auto older = hostState (processor, olderEnvelope, olderScale);
    setState (processor, older);
    ASSERT_EQ (processor.controller.snapshot().detail, "The background worker could not start. Try again.");

    const auto newer = newerBlock (kind, older, secondEnvelope);
    start.allowed = outcome == Outcome::failsInstead;
    const auto beforeSet = processor.controller.currentRevision();
    setState (processor, newer);
    if (outcome == Outcome::failsInstead)
    {
        const auto failed = settled (processor, beforeSet + 1);
        ASSERT_EQ (failed.detail, "Session encoding or checksum invalid.");
    }

    // A save before any worker runs.
    const auto saved = stateOf (processor);
    const auto savedTree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    const bool newerStands = outcome == Outcome::standsAtOnce;
    switch (outcome)
    {
    case Outcome::standsAtOnce:
    {
        EXPECT_EQ (static_cast<int> (savedTree["scaleChoice"]), newerScale);
        EXPECT_FLOAT_EQ (densityIn (savedTree), newerDensity);
        EXPECT_TRUE (holdsNoSession (savedTree));
        // Beside the session, the newer block itself.
        auto newerTree = juce::ValueTree::readFromData (newer.getData(), newer.getSize());
        auto savedRest = savedTree.createCopy();
        for (auto* rest : { &newerTree, &savedRest })
            rest->removeProperty ("session", nullptr);
        EXPECT_TRUE (savedRest.isEquivalentTo (newerTree)) << savedRest.toXmlString() << newerTree.toXmlString();
        break;
    }
    case Outcome::restoresInstead:
    case Outcome::failsInstead:
        EXPECT_EQ (saved, newer);
        break;
    case Outcome::ignored:
        EXPECT_EQ (saved, older);
        break;
    }
    EXPECT_EQ (processor.settings.scaleChoice.load(), newerStands ? newerScale : 0);
    if (newerStands)
    {
        EXPECT_FLOAT_EQ (densityOf (processor), newerDensity);
    }

    // Once a worker starts, one import on top of what stands.
    start.allowed = true;
    const auto beforeImport = processor.controller.currentRevision();
    processor.controller.importFiles ({ fixtureFile ("other.mid").getFullPathName() }, 0.0, true);
    const auto imported = settled (processor, beforeImport + 1);
    ASSERT_EQ (imported.status, "Source analyzed. Check centre and BPM, then Generate.") << imported.detail;

    const auto expected = afterImport (outcome);
    const auto expectedDensity = expected.newerParameters
                                     ? newerDensity
                                     : densityIn (juce::ValueTree::readFromData (older.getData(), older.getSize()));
    EXPECT_EQ (namesOf (imported), expected.sources);
    EXPECT_EQ (processor.settings.scaleChoice.load(), expected.scale);
    EXPECT_FLOAT_EQ (densityOf (processor), expectedDensity);

    const auto after = stateOf (processor);
    const auto afterTree = juce::ValueTree::readFromData (after.getData(), after.getSize());
    EXPECT_TRUE (afterTree["session"].toString() == processor.controller.serializedState().toBase64Encoding());
    EXPECT_EQ (static_cast<int> (afterTree["scaleChoice"]), expected.scale);
    EXPECT_FLOAT_EQ (densityIn (afterTree), expectedDensity);
}

INSTANTIATE_TEST_SUITE_P (Table, NewerHostStateTest, ::testing::ValuesIn (newerCases),
                          [] (const ::testing::TestParamInfo<NewerCase>& param)
                          { return caseNameFrom (param.param.name); });
