#include "session/RestoredPreviews.h"

#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioSourceAnalysis.h"
#include "engine/support/SourceFile.h"
#include "session/RegularFileCheck.h"

#include <stdexcept>

namespace quorelle
{
namespace
{
bool needsPreview (const Source& source)
{
    return source.kind == audioSourceKind && source.available;
}

// The preview the import of the file kept (the first 30 s of its mono 22050 Hz
// signal), or none when the file no longer holds `hash` or no longer decodes.
std::vector<float> decodedPreview (const juce::String& path, const juce::String& hash, const CancelTest& isCancelled)
{
    try
    {
        const juce::File file (path);
        // A regular file at its check; anything put in its place since is
        // refused before the open (a FIFO would block it).
        requireRegularFile (file);
        const auto [bytes, actual] = readAndHashSourceFile (file, isCancelled);
        if (actual != hash)
            return {};
        // Decoded only as far as the preview reaches: the import decoded and
        // checked the whole of these bytes (their hash is the one it stored).
        auto mono = decodeAudio (file, bytes, isCancelled, maxPreviewSamples).mono;
        mono.shrink_to_fit();
        return mono;
    }
    catch (const std::runtime_error& failure)
    {
        if (juce::String (failure.what()) == cancelledMessage)
            throw;
    }
    catch (const std::exception&)
    {
        // Out of memory for the file: no preview, as for a file that fails.
    }
    return {};
}
} // namespace

RestoredPreviews::RestoredPreviews (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                                    const ParallelFor& parallel)
{
    for (const auto* state : states)
        for (const auto& source : state->sources)
            if (needsPreview (source))
                previews.emplace (FileKey { source.path, source.hash }, std::vector<float> {});

    std::vector<std::pair<const FileKey*, std::vector<float>*>> slots;
    for (auto& [key, samples] : previews)
        slots.emplace_back (&key, &samples);
    forEachChunk (parallel, static_cast<int> (slots.size()),
                  [&] (int chunk)
                  {
                      const auto& [key, samples] = slots[static_cast<std::size_t> (chunk)];
                      *samples = decodedPreview (key->first, key->second, isCancelled);
                  });
}

void RestoredPreviews::fill (SessionState& state) const
{
    for (auto& source : state.sources)
        if (const auto found = previews.find ({ source.path, source.hash });
            found != previews.end() && needsPreview (source))
        {
            source.previewSamples = found->second;
            source.previewSampleRate = previewSampleRateHz;
        }
}

} // namespace quorelle
