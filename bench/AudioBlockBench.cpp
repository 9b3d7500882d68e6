// One audio block at 48 kHz and 512 samples: the whole capture-and-preview
// block with 24 voices sounding and the source audio on, the idle block (no
// preview, no capture), and a sidechain take recording; plus the same voices'
// partials through libm's sin, which the preview's polynomial replaces.

#include "audio/AudioBlockDriver.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace quorelle;
using quorelle::test::AudioBlockDriver;

// Every buffer here is one block of this many samples, and run advances the host position by
// exactly one such block per iteration.
constexpr int blockSamples = 512;

struct BlockRig
{
    // The driver runs at 48000 Hz, with a two-channel output and a two-channel sidechain. The
    // sidechain is filled once here with sines (channel 1 at twice channel 0's rate, amplitude
    // 0.5) and never rewritten, so every iteration feeds the same input.
    BlockRig() : driver (std::make_unique<AudioBlockDriver> (48000.0)), output (2, blockSamples), sidechain (2, blockSamples)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSamples; ++i)
                sidechain.setSample (c, i, std::sin (i * 0.01 * (c + 1)) * 0.5f);
    }

    void run (benchmark::State& state)
    {
        for (auto _ : state)
        {
            driver->process (output, midi, &sidechain);
            benchmark::DoNotOptimize (output.getReadPointer (0));
            // The position moves forward one block's worth of quarters only while the host plays,
            // as a real host's would; a stopped driver keeps ppq where it was.
            driver->position.ppq += driver->position.isPlaying ? driver->quartersPerBlock (blockSamples) : 0.0;
        }
        // This is read once after the loop, so it reports the voices still sounding at the end
        // rather than an average over the iterations.
        state.counters["voices"] = driver->preview.activeVoiceCount();
    }

    std::unique_ptr<AudioBlockDriver> driver;
    juce::AudioBuffer<float> output;
    juce::AudioBuffer<float> sidechain;
    // No benchmark here adds events, so every block is processed with an empty MIDI buffer.
    juce::MidiBuffer midi;
};

void BM_AudioBlockFullPreview (benchmark::State& state)
{
    BlockRig rig;
    auto& d = *rig.driver;
    d.hostPlaying (0.0);
    publishComposition (*d.exchange, test::fullEnsembleState (960 * 4096));
    // The source audio fills the whole allowed length with a 0.05 rad/sample sine at amplitude
    // 0.5.
    std::vector<float> samples (maxSourceAudioSamples);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float> (std::sin (static_cast<double> (i) * 0.05)) * 0.5f;
    publishSourceAudio (*d.exchange, test::sourceAudioState (samples));
    d.exchange->previewPlaying = true;
    d.exchange->sourcePlaying = true;
    // The request counter is bumped last, after the composition, the source audio and both play
    // flags are in place.
    ++d.exchange->previewRequest;
    rig.run (state);
}
BENCHMARK (BM_AudioBlockFullPreview)->Unit (benchmark::kMillisecond);

void BM_AudioBlockIdle (benchmark::State& state)
{
    BlockRig rig;
    rig.driver->hostStopped (0.0);
    rig.run (state);
}
BENCHMARK (BM_AudioBlockIdle)->Unit (benchmark::kMillisecond);

void BM_AudioBlockRecordingSidechain (benchmark::State& state)
{
    BlockRig rig;
    rig.driver->hostStopped (0.0);
    for (auto _ : state)
    {
        // The timer is paused so only process is measured. Whenever the capture is no longer
        // recording, its take is collected and a new one started here, outside the timing.
        state.PauseTiming();
        if (rig.driver->capture.state() != CaptureState::Recording)
        {
            rig.driver->capture.collect();
            rig.driver->capture.start (false, 0.0);
        }
        state.ResumeTiming();
        rig.driver->process (rig.output, rig.midi, &rig.sidechain);
    }
}
BENCHMARK (BM_AudioBlockRecordingSidechain)->Unit (benchmark::kMillisecond);

// 24 voices x 512 samples of the partials as written, through libm.
void BM_LibmPartialsOf24Voices (benchmark::State& state)
{
    // Each voice starts a quarter radian after the one before, from 0 up to 5.75 rad.
    double phases[24];
    for (int v = 0; v < 24; ++v)
        phases[v] = v * 0.25;
    for (auto _ : state)
    {
        double sum = 0.0;
        for (int i = 0; i < blockSamples; ++i)
            for (int v = 0; v < 24; ++v)
            {
                const double p = phases[v];
                sum += 0.68 * std::sin (p) + 0.24 * std::sin (2 * p) + 0.10 * std::sin (3 * p);
                // Each phase advances 0.01 rad per sample and wraps below 2π, so the sine
                // arguments stay under 3 × 2π.
                phases[v] = p + 0.01 >= 6.283185307179586 ? p + 0.01 - 6.283185307179586 : p + 0.01;
            }
        // The sum is consumed once per iteration so that the sine calls cannot be dropped as
        // unused.
        benchmark::DoNotOptimize (sum);
    }
}
BENCHMARK (BM_LibmPartialsOf24Voices)->Unit (benchmark::kMillisecond);

} // namespace
