#include "plugin/QuorelleProcessor.h"

// What one block's phases share. Everything here lives on the audio thread's
// stack: the phases allocate nothing, lock nothing and never wait.
struct QuorelleProcessor::BlockContext
{
    juce::AudioBuffer<float>& buffer;
    juce::MidiBuffer& midi;
    juce::AudioBuffer<float> sidechain; // a view of the sidechain's channels; no channels when the bus is off
    quorelle::HostPosition position;    // what the play head said, read once
};

// The preview's tables follow the rate; a capture that has not finished is
// dropped, a finished one is left to the timer.
void QuorelleProcessor::prepareToPlay (double sampleRate, int)
{
    preview.prepare (sampleRate);
    capture.prepare (preview.sampleRate());
}

void QuorelleProcessor::releaseResources()
{
    exchange.previewPlaying.exchange (false);
    exchange.sourcePlaying.exchange (false);
    capture.release();
}

void QuorelleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    BlockContext block { buffer, midi, getBusBuffer (buffer, true, 0), {} };
    readHostPosition (block);
    publishHostTempo (block);
    captureStep (block);
    clearOutput (block);
    renderPreview (block);
    clearMidiInput (block);
    publishPlayPositions();
}

void QuorelleProcessor::readHostPosition (BlockContext& block)
{
    block.position = quorelle::readHostPosition (getPlayHead());
}

void QuorelleProcessor::publishHostTempo (const BlockContext& block)
{
    hostBpm.exchange (block.position.hostTempo);
}

// Records the routed input while a capture runs; it reads the sidechain before
// the output (which shares its channels) is cleared.
void QuorelleProcessor::captureStep (BlockContext& block)
{
    quorelle::CaptureBlock capturing;
    capturing.numSamples = block.buffer.getNumSamples();
    capturing.sidechain = block.sidechain.getArrayOfReadPointers();
    capturing.sidechainChannels = block.sidechain.getNumChannels();
    capturing.midi = &block.midi;
    capturing.position = block.position;
    capturing.sampleRate = preview.sampleRate();
    if (capture.step (capturing))
        preview.releaseLiveVoices();
}

void QuorelleProcessor::clearOutput (BlockContext& block)
{
    block.buffer.clear();
}

// The preview synthesiser renders into the cleared main output, scaled by
// "preview.level" and following the host when "preview.sync" is on.
void QuorelleProcessor::renderPreview (BlockContext& block)
{
    auto output = getBusBuffer (block.buffer, false, 0);
    quorelle::PreviewBlock rendering;
    rendering.numSamples = block.buffer.getNumSamples();
    rendering.position = block.position;
    rendering.midi = &block.midi;
    rendering.midiCaptureRecording = capture.recordsMidiInput();
    rendering.output = output.getArrayOfWritePointers();
    rendering.outputChannels = output.getNumChannels();
    preview.render (exchange, rendering);
}

// The plug-in sends no MIDI: what came in must not go back out.
void QuorelleProcessor::clearMidiInput (BlockContext& block)
{
    block.midi.clear();
}

void QuorelleProcessor::publishPlayPositions()
{
    preview.publishPositions (exchange);
}
