// Feeds host state blocks to a processor, as a host restoring a project does,
// and saves it again. Whatever the block, the block check and JUCE's reader
// must agree, the settings a generate would take must stay in their ranges,
// and the next save must be a block the check accepts that reads back to
// itself and holds a session the envelope reader reads: either the block the
// host gave (while its restore has not committed) or the committed session.
// A save of the committed session may leave out what the given block carried
// beyond ours, but must stay within the host state limit even once its session
// has grown to the largest envelope, so that a later save always restores.

#include "plugin/QuorelleProcessor.h"
#include "plugin/ValueTreeBlockCheck.h"
#include "session/Base64Text.h"
#include "session/SessionEnvelope.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace
{
void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// A block the check accepts is one JUCE reads within bounds, and what JUCE
// writes of it reads back to the same bytes: a save of its properties loses
// nothing on the next load.
void checkReadsBackToItself (const void* data, std::size_t size, const char* what)
{
    const auto tree = juce::ValueTree::readFromData (data, size);
    check (tree.isValid(), what);
    const auto once = written (tree);
    check (isBoundedValueTreeBlock (once.getData(), once.getSize()), what);
    check (written (juce::ValueTree::readFromData (once.getData(), once.getSize())) == once, what);
}

// Waits until the restore the block may have posted has ended.
void settle (QuorelleProcessor& processor)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (8);
    while (processor.controller.snapshot().busy)
    {
        check (std::chrono::steady_clock::now() < until, "a restore ends");
        std::this_thread::yield();
    }
}

bool inUnitRange (float value)
{
    return value >= 0.0f && value <= 1.0f;
}

// The generation settings as the editor would build them from what the block set.
void checkIntent (const QuorelleProcessor& processor)
{
    quorelle::Intent intent;
    processor.readIntent (intent);
    check (intent.mode >= 0 && intent.mode <= 3 && intent.voices >= 1 && intent.voices <= 3 && intent.mood >= 0 &&
               intent.mood <= 4,
           "choices in range");
    check (inUnitRange (intent.distance) && inUnitRange (intent.density) && inUnitRange (intent.groove) &&
               inUnitRange (intent.tension) && inUnitRange (intent.motion) && inUnitRange (intent.moodBlend),
           "amounts in range");
    for (const auto channel : intent.channels)
        check (channel >= 1 && channel <= 16, "channels in range");
    check (intent.scale >= 0 && intent.scale <= 9 && intent.ensembleLogic >= 0 && intent.ensembleLogic <= 3 &&
               intent.rhythmFeel >= 0 && intent.rhythmFeel <= 4,
           "options in range");
}

// The bytes of a string value in JUCE's stream form: its size as a
// compressed int (a size byte and the significant bytes), a marker, the text
// and its terminator.
std::size_t stringValueBytes (std::size_t textBytes)
{
    std::size_t sizeBytes = 1;
    for (auto rest = textBytes + 2; rest > 0; rest >>= 8)
        ++sizeBytes;
    return sizeBytes + 1 + textBytes + 1;
}

// What `saved` would take with the session text of the largest envelope.
std::size_t bytesWithLargestSession (const juce::MemoryBlock& saved, const juce::String& sessionText)
{
    static const auto largestTextBytes = static_cast<std::size_t> (
        juce::MemoryBlock (QuorelleProcessor::maxSessionBlockBytes, true).toBase64Encoding().getNumBytesAsUTF8());
    const auto textBytes = static_cast<std::size_t> (sessionText.getNumBytesAsUTF8());
    return saved.getSize() - stringValueBytes (textBytes) + stringValueBytes (largestTextBytes);
}

void setState (QuorelleProcessor& processor, const void* data, std::size_t size)
{
    processor.setStateInformation (size == 0 ? nullptr : data, static_cast<int> (size));
    settle (processor);
}

// One processor for the whole run (making one costs more than most inputs),
// brought back before every input to its first state: default parameters and
// options and an empty committed session, which also ends any hold.
QuorelleProcessor& processorAtItsStart()
{
    static auto* const processor = new QuorelleProcessor();
    static const auto start = []
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
        tree.setProperty ("session", quorelle::writeSessionEnvelope ({}, {}, {}).toBase64Encoding(), nullptr);
        return written (tree);
    }();
    setState (*processor, start.getData(), start.getSize());
    check (processor->controller.snapshot().detail.isEmpty(), "the processor comes back to its start");
    return *processor;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor's timer and parameters need JUCE's message system. It stays
    // up until the process ends: shutting it down from a static destructor
    // would meet JUCE's own statics already gone.
    static auto* const juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && isBoundedValueTreeBlock (data, size))
        checkReadsBackToItself (data, size, "an accepted block reads back to itself");

    auto& processor = processorAtItsStart();
    setState (processor, data, size);
    checkIntent (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    check (isBoundedValueTreeBlock (saved.getData(), saved.getSize()), "the save passes the block check");
    const auto tree = juce::ValueTree::readFromData (saved.getData(), saved.getSize());
    check (tree.hasType ("QuorelleParameters"), "the save is a parameter tree");
    checkReadsBackToItself (saved.getData(), saved.getSize(), "the save reads back to itself");

    juce::MemoryBlock envelope;
    check (quorelle::decodeBase64Strict (tree["session"].toString(), QuorelleProcessor::maxSessionBlockBytes, envelope),
           "the saved session text decodes");
    const bool heldBlock = saved == juce::MemoryBlock (data, size);
    if (! heldBlock)
    {
        check (envelope == processor.controller.serializedState(), "the save holds the committed session");
        check (bytesWithLargestSession (saved, tree["session"].toString()) <=
                   static_cast<std::size_t> (QuorelleProcessor::maxHostStateBytes),
               "the save leaves room for the largest session");
    }
    if (! envelope.isEmpty() && ! heldBlock)
    {
        try
        {
            quorelle::readSessionEnvelope (envelope);
        }
        catch (const std::runtime_error& error)
        {
            std::fprintf (stderr, "the committed session does not read back: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
