#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorelle
{

// Reads Ogg Opus files (".opus") through libopusfile: float samples at 48 kHz,
// the exact length of the stream after pre-skip and end trimming, and reads
// from any position that give the values a read straight through gives. Reading only; a chained file whose links change
// the channel count fails its read rather than mixing layouts.
class OpusAudioFormat final : public juce::AudioFormat
{
public:
    OpusAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

} // namespace quorelle
