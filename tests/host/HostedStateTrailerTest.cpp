#include "HostedPlugin.h"

#include "plugin/HostStateBlocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using namespace quorelle::test;

namespace
{
constexpr std::size_t identifierBytes = 15; // "JUCEPrivateData", no terminator
constexpr std::size_t sizeBytes = 8;

// The component's whole saved block, as the host stores it: the plug-in's
// block, 8 zero bytes, the wrapper's private data, its size and the identifier.
StateBytes savedComponentBytes (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
    {
        ADD_FAILURE() << "no component state";
        return {};
    }
    juce::MemoryBlock block;
    block.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

struct Trailer
{
    StateBytes privateData;
    std::uint64_t claimedSize = 0;
};

// Splits what the wrapper appended off `saved`.
StateBytes pluginPartOf (const StateBytes& saved, Trailer& trailer)
{
    std::uint64_t size = 0;
    std::memcpy (&size, saved.data() + saved.size() - identifierBytes - sizeBytes, sizeBytes);
    const auto privateEnd = saved.size() - identifierBytes - sizeBytes;
    const auto privateStart = privateEnd - static_cast<std::size_t> (size);
    trailer.privateData.assign (saved.begin() + static_cast<std::ptrdiff_t> (privateStart),
                                saved.begin() + static_cast<std::ptrdiff_t> (privateEnd));
    trailer.claimedSize = size;
    return { saved.begin(), saved.begin() + static_cast<std::ptrdiff_t> (privateStart - sizeBytes) };
}

StateBytes withTrailer (StateBytes bytes, const Trailer& trailer)
{
    bytes.insert (bytes.end(), sizeBytes, 0);
    bytes.insert (bytes.end(), trailer.privateData.begin(), trailer.privateData.end());
    for (std::size_t i = 0; i < sizeBytes; ++i)
        bytes.push_back (static_cast<std::uint8_t> (trailer.claimedSize >> (8 * i)));
    for (const char* c = juceTrailerIdentifier; *c != 0; ++c)
        bytes.push_back (static_cast<std::uint8_t> (*c));
    return bytes;
}

int scaleChoiceOf (juce::AudioPluginInstance& instance)
{
    return static_cast<int> (treeOf (componentBlock (instance))["scaleChoice"]);
}
} // namespace

// JUCE's VST3 wrapper strips its private trailer off a block before the
// plug-in sees it. A trailer that is not as the wrapper writes it (a size the
// block cannot hold or that does not meet the zero bytes before the private
// data, or private data the value-tree reader would loop on) leaves the block
// whole for the plug-in, which reads its own tree from the front and ignores
// the rest: the project opens with its settings instead of crashing or hanging
// the host, or opening without them.
TEST (HostedStateTrailer, ADamagedTrailerHandsTheWholeBlockToThePlugIn)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    Trailer written;
    const auto plugInPart = pluginPartOf (savedComponentBytes (*instance), written);
    ASSERT_FALSE (written.privateData.empty());
    ASSERT_EQ (written.claimedSize, written.privateData.size());

    auto tree = treeOf (juce::MemoryBlock (plugInPart.data(), plugInPart.size()));
    ASSERT_TRUE (tree.hasType ("QuorelleParameters"));
    const auto blockBytes = plugInPart.size() + 2 * sizeBytes + written.privateData.size() + identifierBytes;
    ASSERT_EQ (withTrailer (plugInPart, written).size(), blockBytes);

    auto endlessPrivateData = endlessArrayTree();
    const struct
    {
        const char* what;
        Trailer trailer;
    } cases[] = {
        { "as written", written },
        { "8 bytes more than written", { written.privateData, written.claimedSize + 8 } },
        { "64 bytes more than written", { written.privateData, written.claimedSize + 64 } },
        { "one byte more than the block holds",
          { written.privateData, blockBytes - identifierBytes - 2 * sizeBytes + 1 } },
        { "the whole block", { written.privateData, blockBytes } },
        { "2^32 more than written", { written.privateData, written.claimedSize + (std::uint64_t { 1 } << 32) } },
        { "2^63", { written.privateData, std::uint64_t { 1 } << 63 } },
        { "every bit set", { written.privateData, ~std::uint64_t { 0 } } },
        { "private data of an endless array", { endlessPrivateData, endlessPrivateData.size() } },
    };
    // A trailer as written is still the wrapper's: its bypass flag is read.
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    juce::ValueTree bypassed (juceTrailerIdentifier);
    bypassed.setProperty ("Bypass", true, nullptr);
    tree.setProperty ("scaleChoice", 7, nullptr);
    const auto bypassedBytes = withTrailer (bytesOf (tree), { bytesOf (bypassed), bytesOf (bypassed).size() });
    setComponentBlock (*instance, bypassedBytes.data(), bypassedBytes.size());
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_EQ (scaleChoiceOf (*instance), 7);

    int scale = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tree.setProperty ("scaleChoice", scale, nullptr);
        const auto bytes = withTrailer (bytesOf (tree), c.trailer);
        const auto started = std::chrono::steady_clock::now();
        setComponentBlock (*instance, bytes.data(), bytes.size());
        // JUCE's reader spends minutes on an endless array.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (30));
        EXPECT_EQ (scaleChoiceOf (*instance), scale);
        scale = scale % 9 + 1;
    }
}

// The host state limit holds for the plug-in's own block, the one its restore
// checks: the wrapper takes its trailer off first, so a block of exactly the
// limit restores with the trailer that a save appends to it.
TEST (HostedStateTrailer, TheLimitCountsThePlugInsBlockWithoutTheTrailer)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    Trailer written;
    const auto plugInPart = pluginPartOf (savedComponentBytes (*instance), written);
    auto tree = treeOf (juce::MemoryBlock (plugInPart.data(), plugInPart.size()));
    ASSERT_TRUE (tree.hasType ("QuorelleParameters"));
    tree.setProperty ("scaleChoice", 6, nullptr);
    const auto atTheLimit = treeOfExactSize (tree, 12582912);
    const auto bytes = withTrailer (atTheLimit, written);
    ASSERT_GT (bytes.size(), atTheLimit.size());
    setComponentBlock (*instance, bytes.data(), bytes.size());
    EXPECT_EQ (scaleChoiceOf (*instance), 6);
}
