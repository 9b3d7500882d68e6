#include "engine/import/SourceImport.h"

#include "engine/import/AudioSourceAnalysis.h"
#include "engine/import/MidiImport.h"
#include "engine/support/SourceFile.h"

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

Source importSource (const juce::File& file, double hostBpm, const CancelTest& isCancelled, const ParallelFor& parallel)
{
    require (file.existsAsFile(), "Source is missing. Relink or choose another file.");
    const auto size = file.getSize();
    require (size > 0 && size <= maxSourceBytes, "Source must be between 1 byte and 256 MiB.");

    Source source;
    source.path = file.getFullPathName();
    source.name = file.getFileName();

    // Read once: the hash and the parse or decode see the same bytes even if
    // the file changes on disk meanwhile. The hash is finished behind the
    // reading, while an audio file's bytes are already being decoded.
    SourceFileHashing read (file, isCancelled);

    if (isMidiFileName (file))
    {
        source.hash = read.hash();
        throwIfCancelled (isCancelled);
        source.kind = midiSourceKind;
        readMidiSource (read.bytes().getData(), read.bytes().getSize(), source, hostBpm, isCancelled);
        return source;
    }

    throwIfCancelled (isCancelled);
    source.kind = audioSourceKind;
    analyseAudioSource (source, file, read, hostBpm, isCancelled, parallel);
    return source;
}

} // namespace quorelle
