// One block through QuorelleProcessor::processBlock as a host calls it, at 48 kHz
// and 512 samples: the preview playing 24 voices in step with the host and the
// source audio on (the same block as the audio benchmarks' driver, with the
// play head, the bus views and the positions of the processor itself).

#include "audio/AudioBlockDriver.h"
#include "audio/ScriptedPlayHead.h"
#include "plugin/QuorelleProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quorelle;

constexpr int blockSamples = 512;

// The same full block through QuorelleProcessor::processBlock, as a host calls it.
void BM_ProcessorBlockFullPreview (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<QuorelleProcessor>();
    test::ScriptedPlayHead playHead { juce::AudioPlayHead::PositionInfo {} };
    playHead.info->setBpm (120.0);
    playHead.info->setIsPlaying (true);
    playHead.info->setPpqPosition (0.0);
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (48000.0, blockSamples);
    processor->prepareToPlay (48000.0, blockSamples);
    publishComposition (processor->exchange, test::fullEnsembleState (960 * 4096));
    publishSourceAudio (processor->exchange, test::sourceAudioState (std::vector<float> (maxSourceAudioSamples, 0.1f)));
    processor->exchange.previewPlaying = true;
    processor->exchange.sourcePlaying = true;
    ++processor->exchange.previewRequest;
    juce::AudioBuffer<float> buffer (2, blockSamples);
    juce::MidiBuffer midi;
    double ppq = 0.0;
    for (auto _ : state)
    {
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ppq += blockSamples * 120.0 / (48000.0 * 60.0);
        playHead.info->setPpqPosition (ppq);
    }
    processor->releaseResources();
}
BENCHMARK (BM_ProcessorBlockFullPreview)->Unit (benchmark::kMillisecond);

} // namespace
