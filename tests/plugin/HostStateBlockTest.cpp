#include "HostStateBlocks.h"

#include "plugin/QuorelleProcessor.h"
#include "plugin/ValueTreeBlockCheck.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace quorelle::test;

namespace
{
juce::MemoryBlock savedState (QuorelleProcessor& processor)
{
    return savedStateOf (processor);
}

juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

} // namespace

TEST (HostStateBlock, RefusedBlocksReturnFastAndChangeNothing)
{
    QuorelleProcessor processor;
    processor.settings.scaleChoice = 5;
    processor.parameters.getParameter ("density.bias")->setValueNotifyingHost (0.2f);
    const auto before = savedState (processor);

    auto baseTree = treeOf (before);
    baseTree.setProperty ("scaleChoice", 1, nullptr);
    auto otherType = juce::ValueTree ("OtherPlugin");
    otherType.setProperty ("scaleChoice", 1, nullptr);
    auto leadingZero = baseTree.createCopy();
    leadingZero.setProperty ("session", "04.ABCDEF", nullptr);
    auto badCharacters = baseTree.createCopy();
    badCharacters.setProperty ("session", "3.A*CD", nullptr);

    struct Case
    {
        const char* what;
        StateBytes bytes;
        int sizeOverride = -1;
    };
    const Case cases[] = {
        { "empty", {} },
        { "one byte over 12 MiB", treeOfExactSize (baseTree, 12582913) },
        { "not a value tree", { 'h', 'e', 'l', 'l', 'o', 0, 0x90, 0x42 } },
        { "another type", bytesOf (otherType) },
        { "session count with a leading zero", bytesOf (leadingZero) },
        { "session with a stray character", bytesOf (badCharacters) },
        { "an array of 2^31 - 1 items", endlessArrayTree() },
        { "2^31 - 1 children", hugeChildCountTree() },
        { "nested 100 deep", nestedTree (100) },
        { "a negative size", bytesOf (baseTree), -5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto started = std::chrono::steady_clock::now();
        const auto size = c.sizeOverride != -1 ? c.sizeOverride : static_cast<int> (c.bytes.size());
        processor.setStateInformation (c.bytes.empty() ? nullptr : c.bytes.data(), size);
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
        EXPECT_EQ (processor.settings.scaleChoice, 5);
        EXPECT_EQ (savedState (processor), before);
    }
}

TEST (HostStateBlock, TwelveMegabytesExactlyIsConsidered)
{
    QuorelleProcessor processor;
    auto tree = treeOf (savedState (processor));
    tree.setProperty ("scaleChoice", 6, nullptr);
    const auto bytes = treeOfExactSize (tree, 12582912);
    ASSERT_EQ (bytes.size(), 12582912u);
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
    EXPECT_EQ (processor.settings.scaleChoice, 6);
    EXPECT_EQ (treeOfExactSize (tree, 12582913).size(), 12582913u);
}

TEST (HostStateBlock, WalkAcceptsWhatJuceWritesAndRefusesEveryTruncation)
{
    QuorelleProcessor processor;
    auto tree = treeOf (savedState (processor));
    juce::var list;
    list.append (1);
    list.append (juce::var (juce::int64 { 1 } << 40));
    list.append ("text");
    list.append (2.5);
    tree.setProperty ("list", list, nullptr);
    tree.setProperty ("blob", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    tree.setProperty ("yes", true, nullptr);
    tree.appendChild (juce::ValueTree ("child"), nullptr);
    const auto bytes = bytesOf (tree);
    ASSERT_TRUE (isBoundedValueTreeBlock (bytes.data(), bytes.size()));
    for (std::size_t length = 1; length < bytes.size(); ++length)
        ASSERT_FALSE (isBoundedValueTreeBlock (bytes.data(), length)) << length;

    const auto deepest = nestedTree (maxValueTreeDepth);
    EXPECT_TRUE (isBoundedValueTreeBlock (deepest.data(), deepest.size()));
    const auto tooDeep = nestedTree (maxValueTreeDepth + 1);
    EXPECT_FALSE (isBoundedValueTreeBlock (tooDeep.data(), tooDeep.size()));
}
