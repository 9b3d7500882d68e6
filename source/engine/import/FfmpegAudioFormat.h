#pragma once

#include "engine/support/Checks.h"

#include "engine/import/ReadOnlyAudioFormat.h"

namespace quorelle
{

// Reads the audio stream of MPEG-4 audio (".m4a", ".mp4"), raw AAC (".aac") and
// the Windows Media containers (".wma", ".wmv", ".asf", ".wm") through FFmpeg.
// Opening a file decodes it once to count its sample frames, so the reported
// length is exactly what a read delivers; reads past the end are zero-filled,
// and a stream that ends sooner all the same lowers the length to what it held.
// A stream ends, too, where it goes on for about a second of packets without a
// sample. A file whose metadata items FFmpeg would take seconds to read into
// its dictionaries is refused before FFmpeg is given it (see
// FfmpegMetadataItems.h). Only the MP4, ADTS and ASF demuxers are allowed and
// no demuxer may open a further file or URL named inside the data. Reading
// only.
class FfmpegAudioFormat final : public ReadOnlyAudioFormat
{
public:
    // `isCancelled` (which may be empty) is polled as packets are decoded, both
    // while a file is counted and while its reader reads.
    FfmpegAudioFormat (const juce::String& nameOfFormat, const juce::StringArray& extensions,
                       CancelTest isCancelled = {});

    juce::Array<int> getPossibleSampleRates() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    // Counting stops here: longer than any source the analysis accepts, so a
    // huge file is measured as "too long" without being decoded to its end.
    static constexpr double countLimitSeconds = 400.0;

private:
    CancelTest cancelTest;
};

} // namespace quorelle
