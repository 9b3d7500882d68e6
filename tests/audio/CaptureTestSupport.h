#pragma once

#include "plugin/audio/CaptureHandOver.h"
#include "plugin/audio/CaptureRecorder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>
#include <vector>

namespace quorelle::test
{

inline juce::MidiMessage noteOnMessage (int channel, int pitch, int velocity)
{
    return juce::MidiMessage::noteOn (channel, pitch, static_cast<juce::uint8> (velocity));
}

// A host that reports a finite position and its tempo (0 or out of range: none).
inline HostPosition hostAt (double ppq, double bpm, bool playing)
{
    HostPosition position;
    position.positionAvailable = true;
    position.hostTempo = validHostTempo (bpm);
    position.ppqValid = true;
    position.ppq = ppq;
    position.isPlaying = playing;
    return position;
}

// Stands in for the session controller at the end of the hand-over.
struct RecordingReceiver : CaptureReceiver
{
    void recorded (CaptureTake take) override { takes.push_back (std::move (take)); }
    void failure (const juce::String& message) override { failures.push_back (message.toStdString()); }

    std::vector<CaptureTake> takes;
    std::vector<std::string> failures;
};

// Feeds a recorder blocks of a given size with a scripted host position and
// optional sidechain audio and MIDI input.
class CaptureBench
{
public:
    explicit CaptureBench (double rate = 48000.0, int channels = 2) : sampleRate (rate), sidechain (channels, 8192)
    {
        recorder.prepare (rate);
        sidechain.clear();
    }

    void hostPlaying (double ppq, double bpm = 120.0) { position = hostAt (ppq, bpm, true); }
    void hostStopped (double ppq, double bpm = 120.0) { position = hostAt (ppq, bpm, false); }

    double quarters (int samples) const { return samples * position.hostTempo / (sampleRate * 60.0); }

    bool block (int samples)
    {
        CaptureBlock b;
        b.numSamples = samples;
        b.sidechain = sidechain.getArrayOfReadPointers();
        b.sidechainChannels = sidechain.getNumChannels();
        b.midi = &midi;
        b.position = position;
        b.sampleRate = sampleRate;
        const bool started = recorder.step (b);
        midi.clear();
        return started;
    }

    // Blocks of `samples` with a playing host whose position moves on with them.
    void playBlocks (int count, int samples)
    {
        for (int i = 0; i < count; ++i)
        {
            block (samples);
            position.ppq += quarters (samples);
        }
    }

    std::optional<CaptureTake> takeOrNothing (std::string* failure = nullptr)
    {
        RecordingReceiver receiver;
        handOverFinishedTake (recorder, receiver);
        if (failure != nullptr)
            *failure = receiver.failures.empty() ? std::string() : receiver.failures.front();
        if (receiver.takes.empty())
            return std::nullopt;
        return std::move (receiver.takes.front());
    }

    double sampleRate;
    CaptureRecorder recorder;
    HostPosition position;
    juce::AudioBuffer<float> sidechain;
    juce::MidiBuffer midi;
};

} // namespace quorelle::test
