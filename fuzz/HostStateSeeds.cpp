// Writes the starting corpus of the host state fuzzer: blocks a processor saves
// with a real session of a MIDI file and of an audio file (imported, analysed
// and composed by the engine, with an undo step), with its options changed,
// and the block of a processor that holds no session; then two damaged copies
// of the MIDI block the unit tests cover: a parameter value that is NaN, and a
// session whose checksum fails (its restore fails and the block is held).

#include "SeedFolder.h"
#include "engine/Engine.h"
#include "plugin/QuorelleProcessor.h"
#include "session/Base64Text.h"
#include "session/SessionEnvelope.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"
#include "support/SourceFixtures.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using namespace quorelle;
using namespace quorelle::test;

// One source, imported and analysed, composed for two roles; the bare import
// is its undo step.
juce::MemoryBlock composedEnvelope (const juce::File& file)
{
    SessionState state;
    state.sources = { importSource (file, 0.0, {}) };
    state.analysis = analyse (state.sources, 0.0, -1);
    const auto imported = state;
    Intent intent;
    intent.voices = 2;
    state.intent = intent;
    state.composition = compose (state, intent, Operation::Generate, {}, -1);
    state.hasResult = true;
    return writeSessionEnvelope (state, { imported }, {});
}

// What a processor saves once it has restored `envelope` (none when empty).
juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock savedBlock (const juce::MemoryBlock& envelope, bool changeOptions)
{
    QuorelleProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    tree.setProperty ("session", envelope.toBase64Encoding(), nullptr);
    if (changeOptions)
    {
        tree.setProperty ("scaleChoice", 4, nullptr);
        tree.setProperty ("channel2", 9, nullptr);
        tree.getChildWithProperty ("id", "density.bias").setProperty ("value", 0.3, nullptr);
    }
    const auto given = written (tree);
    const auto before = processor.controller.currentRevision();
    processor.setStateInformation (given.getData(), static_cast<int> (given.getSize()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! envelope.isEmpty() &&
           (processor.controller.snapshot().busy || processor.controller.currentRevision() == before))
    {
        if (std::chrono::steady_clock::now() > until)
            return {};
        std::this_thread::yield();
    }
    if (processor.controller.snapshot().detail.isNotEmpty())
        return {};
    // The save after the commit, built from the committed session.
    processor.getStateInformation (block);
    return block;
}
} // namespace

int main (int argc, char** argv)
{
    quorelle::fuzz::SeedFolder seeds (argc, argv);
    if (! seeds.isReady())
        return 1;
    const juce::ScopedJuceInitialiser_GUI juce;

    ScratchFolder folder;
    const auto midi = folder.write (
        "loop.mid", midiFileBytes (joined ({ evenNotes (16, 960, 480, 60), evenNotes (8, 1920, 960, 64, 480),
                                             evenNotes (4, 3840, 1920, 48, 0) })));
    const auto audio = folder.write ("clicks.wav", wavBytes (clickTrack (120.0, 4.0, 22050.0)));

    std::vector<juce::MemoryBlock> blocks;
    for (const auto& envelope : { composedEnvelope (midi), composedEnvelope (audio), juce::MemoryBlock() })
        for (const bool changeOptions : { false, true })
        {
            blocks.push_back (savedBlock (envelope, changeOptions));
            if (blocks.back().isEmpty())
            {
                std::fprintf (stderr, "a seed session did not restore\n");
                return 1;
            }
            seeds.write (blocks.back());
        }

    const auto midiTree = juce::ValueTree::readFromData (blocks[0].getData(), blocks[0].getSize());
    auto notANumber = midiTree.createCopy();
    notANumber.getChildWithProperty ("id", "density.bias")
        .setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    seeds.write (written (notANumber));

    auto damaged = midiTree.createCopy();
    juce::MemoryBlock envelope;
    decodeBase64Strict (midiTree["session"].toString(), QuorelleProcessor::maxSessionBlockBytes, envelope);
    auto text = envelope.toString();
    const auto at = text.indexOf ("\"sha256\":\"") + 10;
    text = text.replaceSection (at, 1, text[at] == 'a' ? "b" : "a");
    damaged.setProperty ("session", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding(),
                         nullptr);
    seeds.write (written (damaged));
    return 0;
}
