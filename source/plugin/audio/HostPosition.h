#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace quorelle
{

// What the host's play head said about one block, read once at its start and
// shared by the capture step and the preview.
struct HostPosition
{
    bool positionAvailable = false; // the play head gave a position at all
    double hostTempo = 0.0;         // BPM when reported and within 20..300, else 0
    bool ppqValid = false;          // a finite quarter-note position was reported
    double ppq = 0.0;               // that position, else 0
    bool isPlaying = false;         // the transport runs
    bool hasTimeSignature = false;  // the host reported a time signature
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
};

// Host tempi outside this range are treated as no tempo at all.
inline constexpr double minimumHostBpm = 20.0;
inline constexpr double maximumHostBpm = 300.0;

// The host tempo when it is one we can trust, else 0.
inline double validHostTempo (double bpm)
{
    return bpm >= minimumHostBpm && bpm <= maximumHostBpm ? bpm : 0.0;
}

// Asks the play head once (null: no position at all). Audio thread; allocates nothing.
HostPosition readHostPosition (juce::AudioPlayHead* playHead);

} // namespace quorelle
