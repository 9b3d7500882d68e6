#pragma once

#include "engine/records/Events.h"

#include <cstdint>

namespace quorelle
{

// Reading and building the two kinds of meta event the timeline stores.

bool isTempoEvent (const juce::MidiMessage& message) noexcept;
bool isMeterEvent (const juce::MidiMessage& message) noexcept;

// Seconds per quarter note of a tempo event: its three data bytes as big-endian
// microseconds over 1,000,000. 0 for anything that is not a well-formed tempo event.
double tempoSecondsPerQuarter (const juce::MidiMessage& message) noexcept;

// A tempo event's BPM (60 / seconds per quarter), 0 when its value is 0.
double tempoBpm (const juce::MidiMessage& message) noexcept;

struct Meter
{
    int numerator = 4;
    int denominator = 4;
};

// Numerator and denominator of a well-formed time-signature event; 4/4 otherwise.
Meter meterOf (const juce::MidiMessage& message) noexcept;

// Canonical FF 51 03 event for a count of microseconds per quarter (0..0xffffff).
MetaEvent makeTempoEvent (std::int64_t tick, std::uint32_t microsecondsPerQuarter);

// Canonical FF 58 04 event from its four data bytes.
MetaEvent makeMeterEvent (std::int64_t tick, std::uint8_t numerator, std::uint8_t denominatorPower,
                          std::uint8_t clocksPerClick = 24, std::uint8_t thirtySecondsPerQuarter = 8);

} // namespace quorelle
