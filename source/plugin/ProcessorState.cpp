#include "plugin/QuorelleProcessor.h"

#include "plugin/HostStateOptions.h"
#include "plugin/HostStateRoom.h"
#include "plugin/ParameterLayout.h"
#include "plugin/ValueTreeBlockCheck.h"
#include "session/Base64Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The parameters take a stored value as it is, their ranges clamping only
// infinities: a NaN would reach every Intent built from them. A stored value
// that is not a finite number gives the parameter's default, and one beyond a
// float's range is narrowed first, so that its conversion to float is defined.
// A value stored as text, a list or a block of bytes is kept as the number the
// parameter reads from it: the tree would otherwise carry it into every save,
// where the parameters must take a bounded room beside the session.
juce::ValueTree withFiniteParameterValues (juce::ValueTree tree, const juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idKey ("id");
    static const juce::Identifier valueKey ("value");
    constexpr auto largestFloat = static_cast<double> (std::numeric_limits<float>::max());
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer (valueKey);
        auto* parameter = parameters.getParameter (child[idKey].toString());
        if (value == nullptr || parameter == nullptr)
            continue;
        const auto number = static_cast<double> (*value);
        if (! std::isfinite (number))
            child.setProperty (valueKey, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else if (std::abs (number) > largestFloat)
            child.setProperty (valueKey, std::copysign (largestFloat, number), nullptr);
        else if (value->isString() || value->isArray() || value->isBinaryData())
            child.setProperty (valueKey, number, nullptr);
    }
    return tree;
}

void writeTree (const juce::ValueTree& tree, std::size_t sessionTextBytes, juce::MemoryBlock& destination)
{
    // Room for the whole block at once: growing a 10 MB block step by step
    // copies it several times.
    constexpr std::size_t roomForTheRestBytes = 64 * 1024;
    destination.reset();
    destination.ensureSize (sessionTextBytes + roomForTheRestBytes);
    juce::MemoryOutputStream stream (destination, false);
    tree.writeToStream (stream);
}
} // namespace

bool QuorelleProcessor::copyHeldBlock (juce::MemoryBlock& destination)
{
    std::scoped_lock lock (acceptedStateMutex);
    if (! accepted.held)
        return false;
    // The restore's own commit, or a later command's, has replaced the session
    // the block carries.
    if (controller.lastCommitGeneration() >= accepted.restoreToken)
    {
        endHold();
        return false;
    }
    destination = accepted.block;
    return true;
}

void QuorelleProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    if (copyHeldBlock (destination))
        return;

    const auto text = sessionTextOf (controller.serializedState());
    auto tree = parameters.copyState();
    useOurTypes (tree, parameters);
    tree.setProperty (hostStateKeys::session, text, nullptr);
    writeOptions (tree, settings);
    const auto textBytes = static_cast<std::size_t> (text.getNumBytesAsUTF8());
    writeTree (tree, textBytes, destination);

    // What is not ours keeps only the room the limit leaves beside the largest
    // session, so that no session can grow this block into one the restore
    // ignores. The room is measured on the block each round writes, not
    // reckoned from the parts taken out.
    const auto beyondRoom = [&]
    {
        return bytesBeyondRoom (destination.getSize(), textBytes, static_cast<std::size_t> (maxHostStateBytes),
                                maxSessionBlockBytes);
    };
    for (auto excess = beyondRoom(); excess > 0 && dropUnknownParts (tree, excess, parameters); excess = beyondRoom())
        writeTree (tree, textBytes, destination);
}

juce::String QuorelleProcessor::sessionTextOf (const juce::MemoryBlock& envelope)
{
    std::scoped_lock lock (savedTextMutex);
    if (savedText.text.isEmpty() || savedText.envelope != envelope)
        savedText = { envelope, envelope.toBase64Encoding() };
    return savedText.text;
}

void QuorelleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxHostStateBytes)
        return;
    const auto size = static_cast<std::size_t> (sizeInBytes);
    if (! isBoundedValueTreeBlock (data, size))
        return;
    const auto tree = juce::ValueTree::readFromData (data, size);
    if (! tree.isValid() || ! tree.hasType (parameterStateType))
        return;

    const auto text = tree.getProperty (hostStateKeys::session).toString();
    if (text.isEmpty())
    {
        applyWithoutRestore (tree);
        return;
    }

    juce::MemoryBlock envelope;
    if (! quorelle::decodeBase64Strict (text, maxSessionBlockBytes, envelope))
        return;
    if (envelope.isEmpty())
    {
        applyWithoutRestore (tree);
        return;
    }

    // Copied before the post, so that the hold can be in place as soon as the
    // post has given its token.
    juce::MemoryBlock block (data, size);
    const auto token = controller.restore (envelope, [this, tree] { applyState (tree); });
    holdAcceptedBlock (std::move (block), token);
}

void QuorelleProcessor::applyState (const juce::ValueTree& tree)
{
    parameters.replaceState (withFiniteParameterValues (parameterPartOf (tree), parameters));
    exchange.previewPlaying.store (false);
    exchange.sourcePlaying.store (false);
    readOptions (tree, settings);
}

// The controller drops the earlier restores before the parameters and options
// change, so none of them commits its own over these afterwards; the hold ends
// only once these are in place, so that a save meanwhile returns the held
// block whole rather than its session with the newer options.
void QuorelleProcessor::applyWithoutRestore (const juce::ValueTree& tree)
{
    const auto token = controller.dropEarlierRestores();
    applyState (tree);
    std::scoped_lock lock (acceptedStateMutex);
    accepted.droppedThrough = std::max (accepted.droppedThrough, token);
    if (accepted.held && accepted.restoreToken <= token)
        endHold();
}

void QuorelleProcessor::endHold()
{
    accepted.block.reset();
    accepted.held = false;
}

void QuorelleProcessor::holdAcceptedBlock (juce::MemoryBlock block, std::uint64_t restoreToken)
{
    std::scoped_lock lock (acceptedStateMutex);
    // Two host threads setting at once: the later post wins, as in the controller,
    // and a restore that a newer state dropped holds nothing.
    if (restoreToken <= accepted.droppedThrough || (accepted.held && accepted.restoreToken > restoreToken))
        return;
    accepted.block = std::move (block);
    accepted.restoreToken = restoreToken;
    accepted.held = true;
}
