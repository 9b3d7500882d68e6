#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace quorelle
{

// Base of our own decoders: they read float samples of any channel count and
// write nothing.
class ReadOnlyAudioFormat : public juce::AudioFormat
{
public:
    using juce::AudioFormat::AudioFormat;

    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

// For our readers whose stream ends before the length they announced: the
// length becomes the `framesThere` it really held, and the rest of the read is
// silence. Returns true, as the read itself succeeds.
inline bool endReadAt (juce::AudioFormatReader& reader, juce::int64 framesThere, int* const* destSamples,
                       int numDestChannels, int startOffsetInDestBuffer, int numSamples)
{
    reader.lengthInSamples = framesThere;
    for (int channel = 0; channel < numDestChannels; ++channel)
        if (auto* destination = reinterpret_cast<float*> (destSamples[channel]))
            std::fill_n (destination + startOffsetInDestBuffer, numSamples, 0.0f);
    return true;
}

} // namespace quorelle
