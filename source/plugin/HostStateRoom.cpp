#include "plugin/HostStateRoom.h"

#include "plugin/HostStateOptions.h"
#include "plugin/ParameterLayout.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// Counts what JUCE's writers put out, without keeping it.
class ByteCount final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return count; }
    bool write (const void*, size_t bytes) override
    {
        count += static_cast<juce::int64> (bytes);
        return true;
    }

    std::size_t bytes() const { return static_cast<std::size_t> (count); }

private:
    juce::int64 count = 0;
};

// JUCE's compressed int: a size byte, then the value's significant bytes.
std::size_t compressedIntBytes (std::size_t value)
{
    std::size_t bytes = 1;
    for (; value > 0; value >>= 8)
        ++bytes;
    return bytes;
}

// A string value as JUCE writes it: its size, the marker, the UTF-8 text and
// its terminator.
std::size_t stringValueBytes (std::size_t utf8Bytes)
{
    return compressedIntBytes (utf8Bytes + 2) + 1 + utf8Bytes + 1;
}

// The size-prefixed base64 text of a block of `bytes`: the count, the
// separator and 8 bits of every byte in 6-bit characters.
std::size_t base64TextBytes (std::uint64_t bytes)
{
    std::size_t digits = 1;
    for (auto rest = bytes / 10; rest > 0; rest /= 10)
        ++digits;
    return digits + 1 + static_cast<std::size_t> ((8 * bytes + 5) / 6);
}

std::size_t propertyBytes (const juce::Identifier& name, const juce::var& value)
{
    ByteCount out;
    out.writeString (name.toString());
    // JUCE writes a string through a copy of the whole text: count it instead.
    if (value.isString())
        return out.bytes() + stringValueBytes (static_cast<std::size_t> (value.toString().getNumBytesAsUTF8()));
    value.writeToStream (out);
    return out.bytes();
}

std::size_t treeBytes (const juce::ValueTree& tree)
{
    ByteCount out;
    tree.writeToStream (out);
    return out.bytes();
}

// A property of `owner` (when `property` is valid) or its child `child`.
struct UnknownPart
{
    juce::ValueTree owner;
    juce::Identifier property;
    juce::ValueTree child;
    std::size_t bytes = 0;
};

const juce::Identifier idKey ("id");
const juce::Identifier valueKey ("value");
// The type JUCE's parameter tree gives the child of each parameter.
const juce::Identifier parameterChildType ("PARAM");

bool isOurs (const juce::Identifier& key)
{
    return key == juce::Identifier (hostStateKeys::session) || isOptionKey (key);
}

// A restore links each parameter to every child whose "id" names it, whatever
// the child's type, and the last one wins: that child is the one it is read
// from.
std::vector<juce::ValueTree> parameterChildren (const juce::ValueTree& tree,
                                                const juce::AudioProcessorValueTreeState& parameters)
{
    std::map<juce::String, juce::ValueTree> lastWithId;
    for (const auto& child : tree)
    {
        const auto id = child[idKey].toString();
        if (parameters.getParameter (id) != nullptr)
            lastWithId[id] = child;
    }
    std::vector<juce::ValueTree> children;
    for (const auto& [id, child] : lastWithId)
        children.push_back (child);
    return children;
}

// `tree` when it has `type`, else a tree of `type` that takes over its
// properties and children.
juce::ValueTree withType (juce::ValueTree tree, const juce::Identifier& type)
{
    if (tree.hasType (type))
        return tree;
    juce::ValueTree typed (type);
    typed.copyPropertiesFrom (tree, nullptr);
    while (tree.getNumChildren() > 0)
    {
        auto child = tree.getChild (0);
        tree.removeChild (0, nullptr);
        typed.appendChild (child, nullptr);
    }
    return typed;
}

// Every part that is not ours, in the order of the written block.
std::vector<UnknownPart> unknownParts (const juce::ValueTree& tree,
                                       const juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<UnknownPart> parts;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        if (! isOurs (name))
            parts.push_back ({ tree, name, {}, propertyBytes (name, tree.getProperty (name)) });
    }
    const auto read = parameterChildren (tree, parameters);
    for (const auto& child : tree)
    {
        if (std::find (read.begin(), read.end(), child) == read.end())
        {
            parts.push_back ({ tree, {}, child, treeBytes (child) });
            continue;
        }
        for (int i = 0; i < child.getNumProperties(); ++i)
        {
            const auto name = child.getPropertyName (i);
            if (name != idKey && name != valueKey)
                parts.push_back ({ child, name, {}, propertyBytes (name, child.getProperty (name)) });
        }
        for (const auto& grandchild : child)
            parts.push_back ({ child, {}, grandchild, treeBytes (grandchild) });
    }
    return parts;
}
} // namespace

std::size_t bytesBeyondRoom (std::size_t blockBytes, std::size_t sessionTextBytes, std::size_t maxBlockBytes,
                             std::uint64_t maxEnvelopeBytes)
{
    const auto largestTextBytes = std::max (base64TextBytes (maxEnvelopeBytes), sessionTextBytes);
    const auto largestBlockBytes =
        blockBytes - stringValueBytes (sessionTextBytes) + stringValueBytes (largestTextBytes);
    return largestBlockBytes > maxBlockBytes ? largestBlockBytes - maxBlockBytes : 0;
}

void useOurTypes (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    tree = withType (tree, parameterStateType);
    for (const auto& child : parameterChildren (tree, parameters))
    {
        const auto typed = withType (child, parameterChildType);
        if (typed == child)
            continue;
        const auto at = tree.indexOf (child);
        tree.removeChild (at, nullptr);
        tree.addChild (typed, at, nullptr);
    }
}

bool dropUnknownParts (juce::ValueTree& tree, std::size_t bytes, const juce::AudioProcessorValueTreeState& parameters)
{
    auto parts = unknownParts (tree, parameters);
    // Largest first: the fewest parts go, and the small settings a newer
    // version adds outlast a bulk of data. Parts of one size go in the order of
    // the block, so every save of the same tree keeps the same parts.
    std::stable_sort (parts.begin(), parts.end(), [] (const auto& a, const auto& b) { return a.bytes > b.bytes; });
    std::size_t dropped = 0;
    bool tookAny = false;
    for (auto& part : parts)
    {
        if (dropped >= bytes)
            break;
        if (part.property.isValid())
            part.owner.removeProperty (part.property, nullptr);
        else
            part.owner.removeChild (part.child, nullptr);
        dropped += part.bytes;
        tookAny = true;
    }
    return tookAny;
}
