// Makes and checks the plug-in's host state outside any host, for the Ardour
// test: `make <folder>` writes a small MIDI file and a state block whose session
// holds it; `check <saved block> <made block>` tells whether a host brought the
// same session back, re-saved after its restore committed.

#include "engine/Engine.h"
#include "session/Session.h"
#include "support/SourceFixtures.h"

#include <juce_data_structures/juce_data_structures.h>

#include <iostream>

using namespace quorelle;

namespace
{
// Read by the plug-in but never written by it: gone once a restore has committed
// and the state was saved afresh.
const char* const restoreMarker = "editorWidth";

juce::ValueTree readTree (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

juce::String sessionText (const juce::ValueTree& tree)
{
    juce::MemoryBlock envelope;
    if (! decodeBase64Strict (tree["session"].toString(), 8u << 20, envelope) || envelope.isEmpty())
        return {};
    const auto restored = readSessionEnvelope (envelope);
    return juce::JSON::toString (sessionToJson (restored.state), true) + " undo " +
           juce::String (static_cast<int> (restored.undoHistory.size()));
}

int make (const juce::File& folder)
{
    const auto bytes = test::midiFileBytes (
        test::joined ({ test::evenNotes (16, 960, 480, 60), test::evenNotes (8, 1920, 960, 64, 480) }));
    const auto midi = folder.getChildFile ("fixture.mid");
    midi.replaceWithData (bytes.data(), bytes.size());

    SessionState state;
    state.sources = { importSource (midi, 0.0, {}) };
    state.analysis = analyse (state.sources, 0.0, -1);
    const auto imported = state;
    state.intent.voices = 2;
    state.composition = compose (state, state.intent, Operation::Generate, {}, -1);
    state.hasResult = true;

    juce::ValueTree tree ("QuorelleParameters");
    tree.setProperty ("session", writeSessionEnvelope (state, { imported }, {}).toBase64Encoding(), nullptr);
    tree.setProperty ("scaleChoice", 4, nullptr);
    tree.setProperty (restoreMarker, 1475, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return folder.getChildFile ("state.bin").replaceWithData (out.getData(), out.getDataSize()) ? 0 : 1;
}

int check (const juce::File& saved, const juce::File& made)
{
    const auto savedTree = readTree (saved);
    const auto madeTree = readTree (made);
    if (! savedTree.hasType ("QuorelleParameters"))
        return std::cerr << "no state of the plug-in\n", 1;
    if (savedTree.hasProperty (restoreMarker))
        return std::cerr << "the state was not saved after a committed restore\n", 1;
    const auto expected = sessionText (madeTree);
    if (expected.isEmpty() || sessionText (savedTree) != expected)
        return std::cerr << "the session did not come back\n", 1;
    if (static_cast<int> (savedTree["scaleChoice"]) != 4)
        return std::cerr << "the options did not come back\n", 1;
    std::cout << "session and options came back\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    try
    {
        const juce::String command = argc > 1 ? argv[1] : "";
        if (command == "make" && argc == 3)
            return make (juce::File (argv[2]));
        if (command == "check" && argc == 4)
            return check (juce::File (argv[2]), juce::File (argv[3]));
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
        return 1;
    }
    std::cerr << "usage: quorelle_state_tool make <folder> | check <saved block> <made block>\n";
    return 2;
}
