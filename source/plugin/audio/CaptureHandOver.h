#pragma once

#include "plugin/audio/CaptureRecorder.h"

#include <juce_core/juce_core.h>

namespace quorelle
{

// Where a finished take goes: the session controller, through the processor.
class CaptureReceiver
{
public:
    virtual ~CaptureReceiver() = default;
    // A take that passed: stored as the session's only source.
    virtual void recorded (CaptureTake take) = 0;
    // A refused take: only the message goes on; the session stays.
    virtual void failure (const juce::String& message) = 0;
};

// The processor's 50 ms timer (message thread): hands a Finished take over,
// once, after the state is back to Idle, so a new capture can be armed at once.
// Returns whether a take was waiting.
bool handOverFinishedTake (CaptureRecorder& recorder, CaptureReceiver& receiver);

} // namespace quorelle
