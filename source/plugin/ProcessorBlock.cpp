#include "plugin/QuorelleProcessor.h"

// What one block's phases share. Everything here lives on the audio thread's
// stack: the phases allocate nothing, lock nothing and never wait.
struct QuorelleProcessor::BlockContext
{
    juce::AudioBuffer<float>& buffer;
    juce::MidiBuffer& midi;
    juce::AudioBuffer<float> sidechain; // a view of the sidechain's channels; no channels when the bus is off
    double hostBpm = 0.0;               // 0 when the host gives none in 20..300
    bool hostPlaying = false;
    double hostPpq = 0.0;
    bool hostPositionValid = false;
};

namespace
{
constexpr double minHostBpm = 20.0;
constexpr double maxHostBpm = 300.0;
} // namespace

void QuorelleProcessor::prepareToPlay (double, int) {}

void QuorelleProcessor::releaseResources() {}

void QuorelleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    BlockContext block { buffer, midi, getBusBuffer (buffer, true, 0) };
    readHostPosition (block);
    publishHostTempo (block);
    captureStep (block);
    clearOutput (block);
    renderPreview (block);
    clearMidiInput (block);
}

void QuorelleProcessor::readHostPosition (BlockContext& block)
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;
    const auto position = host->getPosition();
    if (! position.hasValue())
        return;
    if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm >= minHostBpm && *bpm <= maxHostBpm)
        block.hostBpm = *bpm;
    block.hostPlaying = position->getIsPlaying();
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue())
    {
        block.hostPpq = *ppq;
        block.hostPositionValid = true;
    }
}

void QuorelleProcessor::publishHostTempo (const BlockContext& block)
{
    hostBpm.store (block.hostBpm);
}

// Capture of sidechain audio or MIDI input: the audio thread's side of the
// capture state machine goes here.
void QuorelleProcessor::captureStep (BlockContext&) {}

void QuorelleProcessor::clearOutput (BlockContext& block)
{
    block.buffer.clear();
}

// The preview synthesiser renders into the cleared output here, scaled by
// *previewLevel and following the host when *previewSync is on.
void QuorelleProcessor::renderPreview (BlockContext&) {}

// The plug-in sends no MIDI: what came in must not go back out.
void QuorelleProcessor::clearMidiInput (BlockContext& block)
{
    block.midi.clear();
}

// Every 50 ms on the message thread: the hand-off of a finished capture to the
// controller goes here.
void QuorelleProcessor::timerCallback() {}
