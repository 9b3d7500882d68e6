/*
 * Tests how the processor handles host state blocks it should not read. Blocks built by the
 * HostStateBlocks.h helpers are passed to setStateInformation. Malformed, oversized or hostile
 * blocks must return within two seconds and leave a re-save identical to the one taken before. A
 * block of exactly 12 MiB is still read, and isBoundedValueTreeBlock accepts what JUCE writes but
 * refuses every truncation and any depth past maxValueTreeDepth. Parameter values that are no
 * finite number restore to their defaults, while finite values out of range clamp.
 */
#include "HostStateBlocks.h"

#include "plugin/QuorelleProcessor.h"
#include "plugin/ValueTreeBlockCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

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
    // Both an option and a parameter are moved off their defaults first, so a refused block that
    // still restored part of itself would show up as a difference.
    processor.settings.scaleChoice = 5;
    processor.parameters.getParameter ("density.bias")->setValueNotifyingHost (0.2f);
    const auto before = savedState (processor);

    auto baseTree = treeOf (before);
    // Setting scaleChoice 1 on every derived tree means any block that was read leaves a visible
    // trace against the expected 5.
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
        // -1 means pass the real length; any other value is handed to setStateInformation as the
        // size, here a negative one beside valid bytes.
        int sizeOverride = -1;
    };
    // 12582913 is 12 * 1024 * 1024 + 1, the smallest size the limit must refuse.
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
        // The time bound catches blocks whose claimed counts of 2^31 - 1 would make a plain reader
        // loop or reserve memory for minutes.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (2));
        EXPECT_EQ (processor.settings.scaleChoice, 5);
        EXPECT_EQ (savedState (processor), before);
    }
}

// 12582912 is exactly 12 * 1024 * 1024, so the limit includes its own size; scaleChoice 6 shows
// the block was read and not merely survived.
TEST (HostStateBlock, TwelveMegabytesExactlyIsConsidered)
{
    QuorelleProcessor processor;
    auto tree = treeOf (savedState (processor));
    tree.setProperty ("scaleChoice", 6, nullptr);
    const auto bytes = treeOfExactSize (tree, 12582912);
    ASSERT_EQ (bytes.size(), 12582912u);
    processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
    EXPECT_EQ (processor.settings.scaleChoice, 6);
    // Shows the helper can reach one byte more, so the refused case in the test above really is
    // one byte over.
    EXPECT_EQ (treeOfExactSize (tree, 12582913).size(), 12582913u);
}

TEST (HostStateBlock, WalkAcceptsWhatJuceWritesAndRefusesEveryTruncation)
{
    QuorelleProcessor processor;
    auto tree = treeOf (savedState (processor));
    juce::var list;
    list.append (1);
    // 1 << 40 does not fit in 32 bits, so the list holds an int, an int64, a text and a double,
    // four kinds of element the walk must step over.
    list.append (juce::var (juce::int64 { 1 } << 40));
    list.append ("text");
    list.append (2.5);
    tree.setProperty ("list", list, nullptr);
    tree.setProperty ("blob", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    tree.setProperty ("yes", true, nullptr);
    tree.appendChild (juce::ValueTree ("child"), nullptr);
    const auto bytes = bytesOf (tree);
    ASSERT_TRUE (isBoundedValueTreeBlock (bytes.data(), bytes.size()));
    // Every proper prefix, from 1 byte to one byte short of the whole, must be refused; the
    // failing length is printed.
    for (std::size_t length = 1; length < bytes.size(); ++length)
        ASSERT_FALSE (isBoundedValueTreeBlock (bytes.data(), length)) << length;

    // The depth limit is inclusive: maxValueTreeDepth levels pass, and one more does not.
    const auto deepest = nestedTree (maxValueTreeDepth);
    EXPECT_TRUE (isBoundedValueTreeBlock (deepest.data(), deepest.size()));
    const auto tooDeep = nestedTree (maxValueTreeDepth + 1);
    EXPECT_FALSE (isBoundedValueTreeBlock (tooDeep.data(), tooDeep.size()));
}

TEST (HostStateBlock, ParameterValuesThatAreNoFiniteNumberGiveTheirDefaults)
{
    struct Case
    {
        const char* what;
        juce::var value;
        float density, mode, identity; // the raw values the parameters take
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    // Each non-finite value, and the text "nan", yields 0.5, 0 and 1, the defaults; plus or minus
    // 1.0e300 is a finite double beyond float range and clamps to the top or bottom of each range
    // instead.
    const Case cases[] = {
        { "NaN", nan, 0.5f, 0.0f, 1.0f },
        { "infinity", infinity, 0.5f, 0.0f, 1.0f },
        { "minus infinity", -infinity, 0.5f, 0.0f, 1.0f },
        { "the text nan", "nan", 0.5f, 0.0f, 1.0f },
        { "beyond a float", 1.0e300, 1.0f, 3.0f, 1.0f },
        { "below a float", -1.0e300, 0.0f, 0.0f, 0.0f },
        { "in range", 0.0, 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorelleProcessor processor;
        // Away from the defaults first, so that a default is seen to be applied.
        processor.parameters.getParameter ("density.bias")->setValueNotifyingHost (0.7f);
        processor.parameters.getParameter ("generate.mode")->setValueNotifyingHost (0.7f);
        processor.parameters.getParameter ("identity.keep")->setValueNotifyingHost (0.0f);
        auto tree = treeOf (savedState (processor));
        for (const auto* id : { "density.bias", "generate.mode", "identity.keep" })
            tree.getChildWithProperty ("id", id).setProperty ("value", c.value, nullptr);
        tree.setProperty ("session", juce::String(), nullptr);
        const auto bytes = bytesOf (tree);
        processor.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));

        const auto raw = [&] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };
        EXPECT_EQ (raw ("density.bias"), c.density);
        EXPECT_EQ (raw ("generate.mode"), c.mode);
        EXPECT_EQ (raw ("identity.keep"), c.identity);
        quorelle::Intent intent;
        // readIntent is checked too, so the values reach what generation reads: mode is truncated
        // to an int, and identity is true only above 0.5.
        processor.readIntent (intent);
        EXPECT_EQ (intent.density, c.density);
        EXPECT_EQ (intent.mode, static_cast<int> (c.mode));
        EXPECT_EQ (intent.identity, c.identity > 0.5f);
        // The next save stores numbers again.
        const auto saved = treeOf (savedState (processor));
        EXPECT_TRUE (std::isfinite (static_cast<double> (saved.getChildWithProperty ("id", "density.bias")["value"])));
    }
}
