#pragma once

// Drives the capture and the preview the way the processor's block does, with a
// scripted host position: denormals off, host tempo published, capture step,
// output cleared, preview, MIDI cleared, positions published. The tests, the
// real-time harness and the benchmark share it, so what they measure is the
// whole block, not a part of it.

#include "audio/CaptureTestSupport.h"
#include "plugin/PlaybackExchange.h"
#include "plugin/audio/CaptureRecorder.h"
#include "plugin/audio/PreviewSynth.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quorelle::test
{

class AudioBlockDriver
{
public:
    explicit AudioBlockDriver (double rate = 48000.0)
    {
        preview.setLevelSources (&previewLevel, &previewSync, { &roleLevels[0], &roleLevels[1], &roleLevels[2] });
        prepare (rate);
    }

    void prepare (double rate)
    {
        preview.prepare (rate);
        capture.prepare (preview.sampleRate());
    }

    // One block; `sidechain` may be null (no enabled sidechain bus).
    void process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midi,
                  const juce::AudioBuffer<float>* sidechain = nullptr)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int n = output.getNumSamples();
        hostBpm.exchange (position.hostTempo);

        CaptureBlock captureBlock;
        captureBlock.numSamples = n;
        captureBlock.sidechain = sidechain != nullptr ? sidechain->getArrayOfReadPointers() : nullptr;
        captureBlock.sidechainChannels = sidechain != nullptr ? sidechain->getNumChannels() : 0;
        captureBlock.midi = &midi;
        captureBlock.position = position;
        captureBlock.sampleRate = preview.sampleRate();
        if (capture.step (captureBlock))
            preview.releaseLiveVoices();

        output.clear();

        PreviewBlock previewBlock;
        previewBlock.numSamples = n;
        previewBlock.position = position;
        previewBlock.midi = &midi;
        previewBlock.midiCaptureRecording = capture.recordsMidiInput();
        previewBlock.output = output.getArrayOfWritePointers();
        previewBlock.outputChannels = output.getNumChannels();
        preview.render (*exchange, previewBlock);

        midi.clear();
        preview.publishPositions (*exchange);
    }

    // The host position of the next blocks, as a play head would report it.
    void hostPlaying (double ppq, double bpm = 120.0) { position = hostAt (ppq, bpm, true); }
    void hostStopped (double ppq, double bpm = 120.0) { position = hostAt (ppq, bpm, false); }

    double quartersPerBlock (int samples) const { return samples * position.hostTempo / (preview.sampleRate() * 60.0); }

    std::unique_ptr<PlaybackExchange> exchange = std::make_unique<PlaybackExchange>();
    CaptureRecorder capture;
    PreviewSynth preview;
    HostPosition position;
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<float> previewLevel { 0.75f };
    std::atomic<float> previewSync { 1.0f };
    std::atomic<float> roleLevels[3] { { 1.0f }, { 1.0f }, { 1.0f } };
};

// A composition for the preview: notes given as {start, end, pitch, role}.
struct TestNote
{
    std::int64_t start;
    std::int64_t end;
    int pitch;
    int role;
};

inline SessionState compositionState (const std::vector<TestNote>& notes, std::int64_t length, double bpm = 120.0)
{
    SessionState state;
    state.hasResult = true;
    state.analysis.bpm = bpm;
    state.composition.length = length;
    state.composition.voiceCount = 3;
    for (const auto& note : notes)
        state.composition.roles[static_cast<std::size_t> (note.role)].notes.push_back (
            { note.start, note.end, note.pitch, 100, note.role + 1 });
    return state;
}

// Every role sounding all along: 8 notes per role spread over the length, so
// 24 voices play at once.
inline SessionState fullEnsembleState (std::int64_t length = 3840)
{
    std::vector<TestNote> notes;
    for (int role = 0; role < 3; ++role)
        for (int i = 0; i < 8; ++i)
            notes.push_back ({ 0, length, 40 + role * 12 + i, role });
    return compositionState (notes, length);
}

inline SessionState sourceAudioState (const std::vector<float>& samples, double rate = previewSampleRateHz)
{
    SessionState state;
    Source source;
    source.kind = audioSourceKind;
    source.previewSamples = samples;
    source.previewSampleRate = rate;
    state.sources.push_back (source);
    return state;
}

} // namespace quorelle::test
