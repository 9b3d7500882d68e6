#include "session/RestoredPreviews.h"

#include "engine/import/AudioDecoding.h"
#include "engine/import/AudioSourceAnalysis.h"
#include "session/SourceAvailability.h"

#include <stdexcept>

namespace quorelle
{
namespace
{
bool isAudio (const Source& source)
{
    return source.kind == audioSourceKind;
}

// The preview the import of the file kept (the first 30 s of its mono 22050 Hz
// signal), or none when the bytes no longer decode. The bytes are those whose
// hash the import stored, and it decoded and checked all of them: decoding as
// far as the preview reaches gives the same samples.
std::vector<float> decodedPreview (const juce::String& path, const juce::MemoryBlock& bytes,
                                   const CancelTest& isCancelled)
{
    try
    {
        auto mono = decodeAudio (juce::File (path), bytes, isCancelled, maxPreviewSamples).mono;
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
        // Out of memory for the decoding: no preview, as for a file that fails.
    }
    return {};
}
} // namespace

RestoredPreviews::RestoredPreviews (const std::vector<SessionState*>& states, const CancelTest& isCancelled)
{
    for (const auto* state : states)
        for (const auto& source : state->sources)
            if (isAudio (source))
                previews.emplace (FileKey { source.path, source.hash }, std::vector<float> {});

    CheckedFileBytes decodeFromCheckedBytes;
    decodeFromCheckedBytes.wanted = isAudio;
    decodeFromCheckedBytes.take = [this, &isCancelled] (const juce::String& path, const juce::String& hash,
                                                        const juce::MemoryBlock& bytes) {
        previews.at ({ path, hash }) = decodedPreview (path, bytes, isCancelled);
    };
    markSourceAvailability (states, isCancelled, decodeFromCheckedBytes);
}

void RestoredPreviews::fill (SessionState& state) const
{
    for (auto& source : state.sources)
        if (const auto found = previews.find ({ source.path, source.hash });
            found != previews.end() && isAudio (source) && source.available)
        {
            source.previewSamples = found->second;
            source.previewSampleRate = previewSampleRateHz;
        }
}

} // namespace quorelle
