/*
 * Recognises, decodes and builds the two standard MIDI meta events the timeline keeps: tempo (FF
 * 51, three data bytes) and time signature (FF 58, four data bytes). Every reader goes through
 * isMetaOfType, which checks the raw status and type bytes and, for the decoders, the exact data
 * length. So the decoders only index data bytes that the event really holds. The builders write
 * status, type, length and data in the same layout, so their events pass those checks.
 */
#include "engine/timeline/TempoMeter.h"

namespace quorelle
{
namespace
{
constexpr juce::uint8 metaStatus = 0xff;
constexpr juce::uint8 tempoType = 0x51;
constexpr juce::uint8 meterType = 0x58;

// A negative dataLength accepts any length. The size test comes first so that a one-byte message
// is never read at raw[1].
bool isMetaOfType (const juce::MidiMessage& message, juce::uint8 type, int dataLength) noexcept
{
    if (message.getRawDataSize() < 2)
        return false;
    const auto* raw = message.getRawData();
    if (raw[0] != metaStatus || raw[1] != type)
        return false;
    return dataLength < 0 || message.getMetaEventLength() == dataLength;
}
} // namespace

bool isTempoEvent (const juce::MidiMessage& message) noexcept
{
    return isMetaOfType (message, tempoType, -1);
}

bool isMeterEvent (const juce::MidiMessage& message) noexcept
{
    return isMetaOfType (message, meterType, -1);
}

double tempoSecondsPerQuarter (const juce::MidiMessage& message) noexcept
{
    if (! isMetaOfType (message, tempoType, 3))
        return 0.0;
    const auto* d = message.getMetaEventData();
    // Example: data bytes 07 A1 20 give 0x07A120 = 500000 microseconds, so 0.5 seconds per
    // quarter, which tempoBpm turns into 120 BPM.
    const auto microseconds = (static_cast<unsigned> (d[0]) << 16) | (static_cast<unsigned> (d[1]) << 8) | d[2];
    return microseconds / 1000000.0;
}

double tempoBpm (const juce::MidiMessage& message) noexcept
{
    const auto secondsPerQuarter = tempoSecondsPerQuarter (message);
    return secondsPerQuarter > 0.0 ? 60.0 / secondsPerQuarter : 0.0;
}

Meter meterOf (const juce::MidiMessage& message) noexcept
{
    if (! isMetaOfType (message, meterType, 4))
        return {};
    const auto* d = message.getMetaEventData();
    // The denominator is stored as a power of two. A numerator of 0, or a power above 5 (a
    // denominator above 32), falls back to 4/4. Example: 06 03 gives 6/8.
    if (d[0] == 0 || d[1] > 5)
        return {};
    return { d[0], 1 << d[1] };
}

MetaEvent makeTempoEvent (std::int64_t tick, std::uint32_t microsecondsPerQuarter)
{
    // Bits above the low 24 are dropped by the masks. Example: 500000 is written as 07 A1 20.
    const juce::uint8 bytes[] = { metaStatus,
                                  tempoType,
                                  3,
                                  static_cast<juce::uint8> ((microsecondsPerQuarter >> 16) & 0xff),
                                  static_cast<juce::uint8> ((microsecondsPerQuarter >> 8) & 0xff),
                                  static_cast<juce::uint8> (microsecondsPerQuarter & 0xff) };
    return { tick, juce::MidiMessage (bytes, static_cast<int> (sizeof (bytes))) };
}

MetaEvent makeMeterEvent (std::int64_t tick, std::uint8_t numerator, std::uint8_t denominatorPower,
                          std::uint8_t clocksPerClick, std::uint8_t thirtySecondsPerQuarter)
{
    const juce::uint8 bytes[] = {
        metaStatus, meterType, 4, numerator, denominatorPower, clocksPerClick, thirtySecondsPerQuarter
    };
    return { tick, juce::MidiMessage (bytes, static_cast<int> (sizeof (bytes))) };
}

} // namespace quorelle
