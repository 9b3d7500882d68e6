#include "plugin/QuorelleProcessor.h"

// The capture controls of the message thread and the timer's hand-over.

void QuorelleProcessor::startCapture (bool midiRouting)
{
    if (capture.state() != quorelle::CaptureState::Idle)
        return;
    exchange.previewPlaying.exchange (false);
    exchange.sourcePlaying.exchange (false);
    capture.start (midiRouting, controller.snapshot().state->tempoOverride);
}

quorelle::CaptureState QuorelleProcessor::stopCapture()
{
    return capture.stop();
}

// Every 50 ms on the message thread: a finished take goes to the controller,
// once, after the capture is back to Idle.
void QuorelleProcessor::timerCallback()
{
    quorelle::handOverFinishedTake (capture, captureReceiver);
}

void QuorelleProcessor::ControllerCaptureReceiver::failure (const juce::String& message)
{
    controller.failure (message);
}

void QuorelleProcessor::ControllerCaptureReceiver::recorded (quorelle::CaptureTake take)
{
    controller.recorded (std::move (take.audio), std::move (take.midi), take.sampleRate, take.bpm, take.hostBpm,
                         take.midiRouting);
}
