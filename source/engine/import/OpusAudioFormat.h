#pragma once

#include "engine/import/ReadOnlyAudioFormat.h"

namespace quorelle
{

// Reads Ogg Opus files (".opus") through libopusfile: float samples at 48 kHz,
// the exact length of the stream after pre-skip and end trimming, and reads
// from any position that give the values a read straight through gives. A
// stream that ends before the length its last page declares lowers the length
// to what was there. A chained file whose links change the channel count fails
// its read rather than mixing layouts.
class OpusAudioFormat final : public ReadOnlyAudioFormat
{
public:
    OpusAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
};

} // namespace quorelle
