/*
 * Collects any finished take and forwards it: a refused take sends only the refusal message, any
 * other the take itself.
 */
#include "plugin/audio/CaptureHandOver.h"

namespace quorelle
{

bool handOverFinishedTake (CaptureRecorder& recorder, CaptureReceiver& receiver)
{
    auto handOff = recorder.collect();
    if (! handOff)
        return false;
    if (handOff->refused)
        receiver.failure (juce::String (captureRefusedMessage));
    else
        receiver.recorded (std::move (handOff->take));
    return true;
}

} // namespace quorelle
