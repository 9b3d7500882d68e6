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

// Storing a take as the session's source comes with the controller's exports
// (session/CaptureFiles.h and the controller's `recorded`); a build without
// them refuses the take rather than fail to link.
#if __has_include("session/CaptureFiles.h")
void QuorelleProcessor::ControllerCaptureReceiver::recorded (quorelle::CaptureTake take)
{
    controller.recorded (std::move (take.audio), std::move (take.midi), take.sampleRate, take.bpm, take.hostBpm,
                         take.midiRouting);
}
#else
void QuorelleProcessor::ControllerCaptureReceiver::recorded (quorelle::CaptureTake)
{
    controller.failure (quorelle::captureRefusedMessage);
}
#endif
