#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace quorelle::test
{

using StateBytes = std::vector<std::uint8_t>;

inline void appendText (StateBytes& out, const char* text)
{
    for (; *text != 0; ++text)
        out.push_back (static_cast<std::uint8_t> (*text));
    out.push_back (0);
}

// JUCE's compressed int as written by OutputStream::writeCompressedInt.
inline void appendCount (StateBytes& out, std::uint32_t value)
{
    out.push_back (4);
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

// A 30-byte tree whose one property is an array that claims 2^31 - 1 items:
// JUCE's reader loops on it for minutes, growing its array by each missing item.
inline StateBytes endlessArrayTree()
{
    StateBytes bytes;
    appendText (bytes, "QuorelleParameters");
    appendCount (bytes, 1);
    appendText (bytes, "a");
    bytes.insert (bytes.end(), { 1, 2, 7 }); // a value of 2 bytes, the array marker
    appendCount (bytes, 0x7fffffff);
    return bytes;
}

// A tree that claims 2^31 - 1 children: JUCE's reader reserves room for all of
// them before reading the first.
inline StateBytes hugeChildCountTree()
{
    StateBytes bytes;
    appendText (bytes, "QuorelleParameters");
    appendCount (bytes, 0);
    appendCount (bytes, 0x7fffffff);
    appendText (bytes, "PARAM");
    return bytes;
}

// `depth` trees nested one in another.
inline StateBytes nestedTree (int depth)
{
    StateBytes bytes;
    for (int i = 0; i < depth; ++i)
    {
        appendText (bytes, i == 0 ? "QuorelleParameters" : "n");
        appendCount (bytes, 0);
        appendCount (bytes, i + 1 < depth ? 1 : 0);
    }
    return bytes;
}

inline StateBytes bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto* data = static_cast<const std::uint8_t*> (out.getData());
    return { data, data + out.getDataSize() };
}

// A valid tree of exactly `size` bytes (64 KiB to 16 MiB), padded by one
// string property.
inline StateBytes treeOfExactSize (const juce::ValueTree& base, std::size_t size)
{
    auto tree = base.createCopy();
    tree.setProperty ("padding", juce::String(), nullptr);
    const auto emptySize = bytesOf (tree).size();
    // For the sizes wanted here (over 64 KiB, under 16 MiB) the value's size
    // prefix takes 4 bytes instead of the 2 of an empty string.
    const auto paddingLength = size - emptySize - 2;
    tree.setProperty ("padding", juce::String::repeatedString ("x", static_cast<int> (paddingLength)), nullptr);
    return bytesOf (tree);
}

// What a host save of `processor` gives.
template <typename Processor>
juce::MemoryBlock savedStateOf (Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

} // namespace quorelle::test
