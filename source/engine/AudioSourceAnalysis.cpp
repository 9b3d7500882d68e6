#include "engine/AudioSourceAnalysis.h"

#include <stdexcept>

namespace quorelle
{

void analyseAudioSource (Source&, const juce::File&, double, const CancelTest&)
{
    // Audio decoding and analysis are not part of this build yet: every audio
    // file is refused with the message the user sees for an unreadable one.
    throw std::runtime_error (unsupportedAudioMessage);
}

} // namespace quorelle
