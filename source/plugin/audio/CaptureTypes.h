#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quorelle
{

// The life of one capture. Armed -> Recording and the editor's stop race, so
// they are compare-and-swaps; Finished is handed to the timer with a release
// store and taken back with a compare-and-swap.
enum class CaptureState : std::int32_t
{
    Idle = 0,
    Armed = 1,
    Recording = 2,
    StopRequested = 3,
    Finished = 4,
    Collecting = 5
};

static_assert (std::atomic<CaptureState>::is_always_lock_free);

// Failure bits of the current take; any bit refuses the take at the hand-off.
namespace captureFlag
{
inline constexpr std::int32_t tooManyBlockEvents = 1; // more than 4096 MIDI events in one block
inline constexpr std::int32_t entriesFull = 2;        // ends the take at once
inline constexpr std::int32_t nonFiniteSample = 4;    // stored as 0
inline constexpr std::int32_t positionJump = 8;       // ends the take at once
inline constexpr std::int32_t noMidiBpm = 16;         // ends the take at once
} // namespace captureFlag

enum class CapturedEventKind : std::int32_t
{
    noteOff = 0,
    noteOn = 1,
    controller = 2,
    pitchWheel = 3,
    tempo = 4,        // data1 = microseconds per quarter note
    timeSignature = 5 // data1 = numerator, data2 = denominator
};

struct CapturedEvent
{
    std::int64_t samplePosition = 0; // samples from the start of the take
    std::int32_t data1 = 0;
    std::int32_t data2 = 0;
    std::int32_t channel = 1; // 1..16
    CapturedEventKind kind = CapturedEventKind::noteOff;
};

// A finished take as the session controller stores it.
struct CaptureTake
{
    std::vector<float> audio;            // mono samples, every one recorded
    std::vector<juce::MidiMessage> midi; // time stamps in seconds; empty for a sidechain take
    double sampleRate = 44100.0;
    double bpm = 0.0;     // host tempo at the start when valid, else the manual tempo (0 = none)
    double hostBpm = 0.0; // host tempo at the start, 0 when none
    bool midiRouting = false;
};

inline constexpr double maximumCaptureSeconds = 30.0;
inline constexpr double maximumCaptureRateHz = 192000.0;
// The blocks of a host that never prepares come at the preview's first rate.
inline constexpr double unpreparedSampleRateHz = 44100.0;
inline constexpr std::int64_t captureBufferSamples = 5'760'000; // 30 s at 192 kHz
inline constexpr std::int64_t capturedEventCapacity = 32768;
inline constexpr int maximumExaminedBlockEvents = 4096;

// The meters a take may carry are those the MIDI import reads back: any other
// would refuse the whole take there (and a huge denominator has no MIDI form).
inline constexpr std::int32_t maximumMeterNumerator = 32;
inline constexpr std::int32_t maximumMeterDenominator = 32;

constexpr bool isImportableMeter (std::int32_t numerator, std::int32_t denominator)
{
    return numerator >= 1 && numerator <= maximumMeterNumerator && denominator >= 1 &&
           denominator <= maximumMeterDenominator && (denominator & (denominator - 1)) == 0;
}

inline const char* const captureRefusedMessage =
    "Capture needs a valid host/manual BPM and continuous finite input. Previous source kept; confirm BPM or record "
    "a shorter take.";

} // namespace quorelle
