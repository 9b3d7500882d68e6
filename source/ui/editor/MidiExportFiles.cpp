/*
 * Pure rules for the MIDI exports: default names, the .mid file a dialog answer becomes, when
 * replacing needs asking, and a role's cached drag file.
 */
#include "ui/editor/MidiExportFiles.h"

namespace quorelle::ui
{

juce::String defaultMidiExportName (int role)
{
    return role < 0 ? juce::String ("Quorelle_All.mid") : "Quorelle_V" + juce::String (role + 1) + ".mid";
}

juce::File midiExportTarget (const juce::File& chosen)
{
    return chosen.hasFileExtension ("mid") ? chosen : chosen.withFileExtension ("mid");
}

bool needsReplaceQuestion (const juce::File& chosen, const juce::File& target)
{
    return target != chosen && target.exists();
}

juce::File dragFileFor (const std::array<juce::File, 4>& dragFiles, int role)
{
    // Role -1 maps to slot 0, so only -1 to 2 are accepted.
    if (role < -1 || role >= static_cast<int> (dragFiles.size()) - 1)
        return {};
    const auto& file = dragFiles[static_cast<std::size_t> (role + 1)];
    return file.existsAsFile() ? file : juce::File();
}

} // namespace quorelle::ui
