/*
 * Helpers that drive the built VST3 bundle the way a host does. loadBundle creates an instance
 * through JUCE's VST3 hosting. componentBlock pulls the plug-in's own bytes out of the host's
 * saved XML and drops the wrapper's trailer, and setComponentBlock wraps bytes back into that XML
 * to restore them. treeOf and blockOf convert between such a block and a juce::ValueTree, so a
 * test can read a block, edit the tree and hand it back. A failure is reported with ADD_FAILURE,
 * and the helper returns an empty result rather than stopping the test.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace quorelle::test
{

// The built bundle loaded through JUCE's own VST3 hosting, as a host would.
inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QUORELLE_VST3_BUNDLE);
    // The bundle must describe exactly one plug-in; zero or several fail the test and give a null
    // instance.
    if (types.size() != 1)
    {
        ADD_FAILURE() << "found " << types.size() << " plug-ins in " << QUORELLE_VST3_BUNDLE;
        return {};
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << error;
    return instance;
}

inline const char* const juceTrailerIdentifier = "JUCEPrivateData";

// The component's own block inside the host's saved state (the wrapper's
// private trailer removed).
inline juce::MemoryBlock componentBlock (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
    // The host state is XML whose IComponent child holds the component bytes as base64; anything
    // else is reported and gives an empty block.
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
    {
        ADD_FAILURE() << "no component state";
        return {};
    }
    juce::MemoryBlock block;
    block.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    const auto idLength = std::strlen (juceTrailerIdentifier);
    const auto* bytes = static_cast<const char*> (block.getData());
    // Read from the end, the trailer is the identifier, an 8-byte private size, that many private
    // bytes and 8 more bytes before them; the 16 covers the two 8-byte fields. A 100-byte block
    // with 20 private bytes keeps 100 - 15 - 8 - 20 - 8 = 49 bytes.
    if (block.getSize() >= idLength + 16 &&
        std::memcmp (bytes + block.getSize() - idLength, juceTrailerIdentifier, idLength) == 0)
    {
        std::uint64_t privateSize = 0;
        // Copying into the integer reads the size in host byte order without an unaligned load.
        std::memcpy (&privateSize, bytes + block.getSize() - idLength - 8, 8);
        block.setSize (block.getSize() - idLength - 8 - static_cast<std::size_t> (privateSize) - 8);
    }
    return block;
}

// Hands `block` to the component as a host restoring a project does.
inline void setComponentBlock (juce::AudioPluginInstance& instance, const void* data, std::size_t size)
{
    // Builds the same shape componentBlock reads: a VST3PluginState root whose IComponent child
    // holds the bytes as base64.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    instance.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
}

inline void setComponentBlock (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    setComponentBlock (instance, block.getData(), block.getSize());
}

inline juce::ValueTree treeOf (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

inline juce::MemoryBlock blockOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

} // namespace quorelle::test
