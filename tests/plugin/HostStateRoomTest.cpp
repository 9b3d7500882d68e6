#include "HostStateSessionFixture.h"

#include "support/LargestSession.h"

#include <functional>
#include <optional>
#include <vector>

using namespace quorelle;
using namespace quorelle::test;

namespace
{
constexpr auto limitBytes = static_cast<std::size_t> (QuorelleProcessor::maxHostStateBytes);
const char* const parameterIds[] = { "generate.mode",      "generate.voice_count", "mood.profile",
                                     "variation.distance", "identity.keep",        "density.bias",
                                     "groove.adherence",   "preview.level",        "preview.sync" };

// The "session" text of the largest envelope a commit writes.
const juce::String& largestSessionText()
{
    static const auto text = juce::MemoryBlock (QuorelleProcessor::maxSessionBlockBytes, true).toBase64Encoding();
    return text;
}

// What `tree` takes as JUCE writes it once its session has grown to the largest.
std::size_t bytesWithLargestSession (const juce::ValueTree& saved)
{
    auto tree = saved.createCopy();
    tree.setProperty ("session", largestSessionText(), nullptr);
    return bytesOf (tree).size();
}

// A tree like `tree` that, with the largest session, takes exactly `size` bytes.
juce::ValueTree paddedBesideTheLargestSession (const juce::ValueTree& tree, std::size_t size)
{
    auto largest = tree.createCopy();
    largest.setProperty ("session", largestSessionText(), nullptr);
    const auto bytes = treeOfExactSize (largest, size);
    auto padded = juce::ValueTree::readFromData (bytes.data(), bytes.size());
    padded.setProperty ("session", tree["session"], nullptr);
    return padded;
}

// The bytes of the part named `name` as JUCE writes it: a property of the tree
// or of one of its parameters, or a child tree of that type; none when the
// tree holds no such part.
std::optional<juce::MemoryBlock> partOf (const juce::ValueTree& tree, const juce::Identifier& name)
{
    juce::MemoryOutputStream out;
    if (const auto* value = tree.getPropertyPointer (name))
        value->writeToStream (out);
    else if (const auto child = tree.getChildWithName (name); child.isValid())
        child.writeToStream (out);
    else
    {
        for (const auto& parameter : tree)
            if (const auto* inParameter = parameter.getPropertyPointer (name))
                inParameter->writeToStream (out);
        if (out.getDataSize() == 0)
            return std::nullopt;
    }
    return out.getMemoryBlock();
}

juce::String textOf (std::size_t bytes)
{
    return juce::String::repeatedString ("u", static_cast<int> (bytes));
}

juce::ValueTree parameterOf (juce::ValueTree tree, const char* id)
{
    return tree.getChildWithProperty ("id", id);
}

// The value a restore gives the parameter `id`: that of the last child with its id.
float restoredValue (const juce::ValueTree& tree, const char* id)
{
    float value = -1.0f;
    for (const auto& child : tree)
        if (child["id"].toString() == id)
            value = static_cast<float> (child["value"]);
    return value;
}

// `tree` with the child that `id` is read from retyped to `type`, as a block.
StateBytes withParameterType (const juce::ValueTree& given, const char* id, const juce::String& type)
{
    auto tree = given.createCopy();
    const auto child = parameterOf (tree, id);
    juce::ValueTree retyped { juce::Identifier (type) };
    retyped.copyPropertiesAndChildrenFrom (child, nullptr);
    const auto at = tree.indexOf (child);
    tree.removeChild (at, nullptr);
    tree.addChild (retyped, at, nullptr);
    return bytesOf (tree);
}

// `tree` as a block of exactly `size` bytes, padded in the type name of the
// child that `id` is read from. A type name is written with no size before
// it, so every byte of it is one byte of the block.
StateBytes paddedInParameterType (const juce::ValueTree& tree, const char* id, std::size_t size)
{
    const auto shortest = withParameterType (tree, id, "t").size();
    auto padded =
        withParameterType (tree, id, juce::String::repeatedString ("t", static_cast<int> (size - shortest + 1)));
    EXPECT_EQ (padded.size(), size);
    return padded;
}

void restoreTheLargestSession (QuorelleProcessor& processor)
{
    static const auto envelope = writeSessionEnvelope (largestSession(), {}, {});
    const auto revision = processor.controller.currentRevision();
    processor.controller.restore (envelope, {});
    const auto taken = settledPast (processor, revision + 1);
    ASSERT_EQ (taken.state->sources.size(), 8u) << taken.status << " " << taken.detail;
}

// A fresh instance given `saved` takes back the session `grown`, the options
// and density.bias at 0.3.
void expectAFreshInstanceRestores (const juce::MemoryBlock& saved, const SessionSnapshot& grown)
{
    QuorelleProcessor reopened;
    const auto revision = reopened.controller.currentRevision();
    reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_GT (reopened.controller.currentRevision(), revision) << "the save was ignored whole";
    const auto taken = settledPast (reopened, revision + 1);
    ASSERT_FALSE (grown.state->sources.empty());
    ASSERT_EQ (taken.state->sources.size(), grown.state->sources.size()) << taken.status << " " << taken.detail;
    EXPECT_EQ (taken.state->composition.id, grown.state->composition.id);
    EXPECT_EQ (reopened.settings.scaleChoice, 4);
    EXPECT_EQ (reopened.parameters.getRawParameterValue ("density.bias")->load(), 0.3f);
}

void newIdea (QuorelleProcessor& processor)
{
    Intent intent;
    processor.readIntent (intent);
    const auto revision = processor.controller.currentRevision();
    processor.controller.generate (intent, Operation::NewIdea, -1);
    const auto taken = settledPast (processor, revision + 1);
    ASSERT_TRUE (taken.state->hasResult && taken.detail.isEmpty()) << taken.status << " " << taken.detail;
}
} // namespace

// A host block may carry more than we write, and every save writes it back;
// the restore ignores a block over 12 MiB whole. A block padded to exactly the
// limit restores, and once a new idea has grown its session the save must still
// be one that a fresh instance restores.
TEST_F (HostStateSessionTest, APaddedBlockAtTheLimitStillRestoresOnceTheSessionGrows)
{
    auto tree = hostTree (processor, processor.controller.serializedState(), 4);
    parameterOf (tree, "density.bias").setProperty ("value", 0.3, nullptr);
    const auto padded = treeOfExactSize (tree, limitBytes);
    ASSERT_EQ (padded.size(), limitBytes);
    auto revision = processor.controller.currentRevision();
    setState (processor, padded);
    const auto restored = settledPast (processor, revision + 1);
    ASSERT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
    ASSERT_EQ (processor.settings.scaleChoice, 4);
    const auto restoredEnvelope = processor.controller.serializedState();

    ASSERT_NO_FATAL_FAILURE (newIdea (processor));
    ASSERT_NO_FATAL_FAILURE (newIdea (processor));
    const auto grown = processor.controller.snapshot();
    // The session grew: kept beside the padding, it would pass the limit.
    ASSERT_GT (processor.controller.serializedState().getSize(), restoredEnvelope.getSize());
    const auto saved = savedStateOf (processor);
    EXPECT_LE (saved.getSize(), limitBytes);

    QuorelleProcessor reopened;
    revision = reopened.controller.currentRevision();
    reopened.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_GT (reopened.controller.currentRevision(), revision) << "the save was ignored whole";
    const auto taken = settledPast (reopened, revision + 1);
    EXPECT_EQ (taken.status, "Session and bounded history restored.") << taken.detail;
    ASSERT_EQ (taken.state->sources.size(), 1u);
    ASSERT_TRUE (taken.state->hasResult);
    EXPECT_EQ (taken.state->composition.id, grown.state->composition.id);
    EXPECT_EQ (taken.state->candidates.size(), grown.state->candidates.size());
    EXPECT_TRUE (taken.canUndo);
    EXPECT_EQ (reopened.settings.scaleChoice, 4);
    EXPECT_EQ (reopened.parameters.getRawParameterValue ("density.bias")->load(), 0.3f);
}

// What a block carries beyond the session, the parameters and the options may
// take only the room the limit leaves beside the largest session; a save that
// would hold more drops the largest such parts first, and keeps everything
// that is ours.
TEST_F (HostStateSessionTest, PartsWeDoNotKnowAreKeptWithinTheRoomBesideTheLargestSession)
{
    constexpr std::size_t kib = 1024;
    struct Case
    {
        const char* what;
        std::function<juce::ValueTree (juce::ValueTree)> given;
        std::vector<const char*> kept, dropped;
    };
    const Case cases[] = {
        { "small properties, a child tree and a parameter's own property",
          [] (juce::ValueTree tree)
          {
              tree.setProperty ("futureFlag", true, nullptr);
              tree.setProperty ("futureNotes", textOf (kib), nullptr);
              juce::ValueTree future ("FutureSettings");
              future.setProperty ("curve", 3, nullptr);
              tree.appendChild (future, nullptr);
              parameterOf (tree, "density.bias").setProperty ("futureCurve", 2.5, nullptr);
              return tree;
          },
          { "futureFlag", "futureNotes", "FutureSettings", "futureCurve" },
          {} },
        { "one property beyond the room",
          [] (juce::ValueTree tree)
          {
              tree.setProperty ("bulk", textOf (2048 * kib), nullptr);
              return tree;
          },
          {},
          { "bulk" } },
        { "a small property beside one beyond the room",
          [] (juce::ValueTree tree)
          {
              tree.setProperty ("futureFlag", true, nullptr);
              tree.setProperty ("bulk", textOf (2048 * kib), nullptr);
              return tree;
          },
          { "futureFlag" },
          { "bulk" } },
        { "three that fit only without the largest, which is neither first nor last",
          [] (juce::ValueTree tree)
          {
              tree.setProperty ("first", textOf (500 * kib), nullptr);
              tree.setProperty ("largest", textOf (800 * kib), nullptr);
              tree.setProperty ("last", textOf (500 * kib), nullptr);
              return tree;
          },
          { "first", "last" },
          { "largest" } },
        { "a child tree beyond the room",
          [] (juce::ValueTree tree)
          {
              juce::ValueTree archive ("Archive");
              archive.setProperty ("blob", juce::MemoryBlock (2048 * kib, true), nullptr);
              tree.appendChild (archive, nullptr);
              return tree;
          },
          {},
          { "Archive" } },
        { "a parameter's own property beyond the room",
          [] (juce::ValueTree tree)
          {
              parameterOf (tree, "density.bias").setProperty ("bulk", textOf (2048 * kib), nullptr);
              return tree;
          },
          {},
          { "bulk" } },
        { "a parameter value given as a long text",
          [] (juce::ValueTree tree)
          {
              parameterOf (tree, "density.bias").setProperty ("value", "0.3" + textOf (2048 * kib), nullptr);
              return tree;
          },
          {},
          {} },
        { "an earlier child with a parameter's id, beyond the room",
          [] (juce::ValueTree tree)
          {
              // A restore reads the parameter from the last child with its id.
              juce::ValueTree earlier ("EarlierParameter");
              earlier.setProperty ("id", "density.bias", nullptr);
              earlier.setProperty ("bulk", textOf (2048 * kib), nullptr);
              tree.addChild (earlier, 0, nullptr);
              return tree;
          },
          {},
          { "EarlierParameter" } },
        { "unknown parts that fill the room to the byte",
          [] (juce::ValueTree tree) { return paddedBesideTheLargestSession (tree, limitBytes); },
          { "padding" },
          {} },
        { "one byte beyond the room",
          [] (juce::ValueTree tree) { return paddedBesideTheLargestSession (tree, limitBytes + 1); },
          {},
          { "padding" } },
    };
    // Taken once: a save after one of the cases would carry what it kept.
    const auto base = hostTree (processor, processor.controller.serializedState(), 4);
    parameterOf (base, "density.bias").setProperty ("value", 0.3, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto given = c.given (base.createCopy());
        const auto block = bytesOf (given);
        ASSERT_LE (block.size(), limitBytes);
        const auto revision = processor.controller.currentRevision();
        setState (processor, block);
        const auto restored = settledPast (processor, revision + 1);
        ASSERT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;

        const auto saved = treeOf (savedStateOf (processor));
        EXPECT_LE (bytesWithLargestSession (saved), limitBytes);
        EXPECT_TRUE (saved["session"].toString() == session);
        EXPECT_EQ (static_cast<int> (saved["scaleChoice"]), 4);
        for (const auto* id : parameterIds)
            EXPECT_EQ (restoredValue (saved, id), restoredValue (base, id)) << id;
        for (const auto* name : c.kept)
            EXPECT_TRUE (partOf (given, name).has_value() && partOf (saved, name) == partOf (given, name)) << name;
        for (const auto* name : c.dropped)
            EXPECT_FALSE (partOf (saved, name).has_value()) << name;
    }
}

// A restore reads a parameter from the child with its id whatever the child's
// type, so a long type name came back in every save, beyond what the room rule
// could drop, until the session's growth carried the save past the limit.
TEST_F (HostStateSessionTest, AParameterChildWithALongTypeNameStillRestoresOnceTheSessionGrows)
{
    struct Case
    {
        const char* what;
        std::function<StateBytes (const juce::ValueTree&)> given;
        std::function<void (QuorelleProcessor&)> grow;
    };
    const Case cases[] = {
        { "a type name of 2 MiB, then the largest session",
          [] (const juce::ValueTree& tree)
          { return withParameterType (tree, "density.bias", textOf (2 * 1024 * 1024)); },
          restoreTheLargestSession },
        // The sessions the controller writes stay below the largest a restore
        // takes; beside the largest of them, this one passes the limit.
        { "a type name of 4 MiB, then the largest session",
          [] (const juce::ValueTree& tree)
          { return withParameterType (tree, "density.bias", textOf (4 * 1024 * 1024)); },
          restoreTheLargestSession },
        { "a block of exactly the limit padded in the type name, then a new idea",
          [] (const juce::ValueTree& tree) { return paddedInParameterType (tree, "density.bias", limitBytes); },
          newIdea },
    };
    auto base = hostTree (processor, processor.controller.serializedState(), 4);
    parameterOf (base, "density.bias").setProperty ("value", 0.3, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = c.given (base);
        ASSERT_LE (block.size(), limitBytes);
        auto revision = processor.controller.currentRevision();
        setState (processor, block);
        const auto restored = settledPast (processor, revision + 1);
        ASSERT_EQ (restored.status, "Session and bounded history restored.") << restored.detail;
        ASSERT_EQ (processor.parameters.getRawParameterValue ("density.bias")->load(), 0.3f);

        ASSERT_NO_FATAL_FAILURE (c.grow (processor));
        const auto grown = processor.controller.snapshot();
        const auto saved = savedStateOf (processor);
        EXPECT_LE (bytesWithLargestSession (treeOf (saved)), limitBytes);
        EXPECT_TRUE (parameterOf (treeOf (saved), "density.bias").hasType ("PARAM"));

        expectAFreshInstanceRestores (saved, grown);
    }
}
