/*
 * Turns one play-head query into a HostPosition. Each field is set only when the host reports it,
 * so with no play head or no position every default stays: no position, tempo 0, ppq invalid,
 * stopped and no time signature.
 */
#include "plugin/audio/HostPosition.h"

#include <cmath>

namespace quorelle
{

HostPosition readHostPosition (juce::AudioPlayHead* playHead)
{
    HostPosition position;
    if (playHead == nullptr)
        return position;
    const auto info = playHead->getPosition();
    if (! info.hasValue())
        return position;
    position.positionAvailable = true;
    if (const auto bpm = info->getBpm(); bpm.hasValue())
        position.hostTempo = validHostTempo (*bpm);
    if (const auto ppq = info->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        position.ppqValid = true;
        position.ppq = *ppq;
    }
    position.isPlaying = info->getIsPlaying();
    if (const auto signature = info->getTimeSignature(); signature.hasValue())
    {
        position.hasTimeSignature = true;
        position.numerator = signature->numerator;
        position.denominator = signature->denominator;
    }
    return position;
}

} // namespace quorelle
