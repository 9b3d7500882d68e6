/*
 * Turns a file on disk into a Source record after checking that it exists and holds 1 byte to 256
 * MiB. The extension alone, in any case, chooses the path. MIDI files are read into memory once,
 * then hashed and parsed from that buffer. Audio files are hashed by streaming and then analysed
 * from the file. In both branches the cancel test runs after hashing and before the parse or
 * analysis.
 */
#include "engine/SourceImport.h"

#include "engine/AudioSourceAnalysis.h"
#include "engine/MidiImport.h"
#include "engine/SourceFile.h"

namespace quorelle
{
namespace
{
bool isMidiFileName (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    return extension == ".mid" || extension == ".midi";
}
} // namespace

Source importSource (const juce::File& file, double hostBpm, const CancelTest& isCancelled)
{
    require (file.existsAsFile(), "Source is missing. Relink or choose another file.");
    const auto size = file.getSize();
    require (size > 0 && size <= maxSourceBytes, "Source must be between 1 byte and 256 MiB.");

    Source source;
    source.path = file.getFullPathName();
    source.name = file.getFileName();

    if (isMidiFileName (file))
    {
        // Read once: the hash and the parse see the same bytes even if the file
        // changes on disk meanwhile.
        const auto bytes = readSourceFile (file);
        source.hash = contentHash (bytes);
        throwIfCancelled (isCancelled);
        source.kind = midiSourceKind;
        readMidiSource (bytes.getData(), bytes.getSize(), source, hostBpm, isCancelled);
        return source;
    }

    source.hash = contentHash (file);
    throwIfCancelled (isCancelled);
    source.kind = audioSourceKind;
    analyseAudioSource (source, file, hostBpm, isCancelled);
    return source;
}

} // namespace quorelle
