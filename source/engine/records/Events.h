#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace quorelle
{

// MIDI channel 10 carries drums: unpitched for the analysis, never a role's channel.
inline constexpr int drumChannel = 10;

// One sounding MIDI note; `end` is the tick after the note and always exceeds `start`.
struct Note
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    int pitch = 0;    // 0..127
    int velocity = 0; // 1..127
    int channel = 1;  // 1..16; 10 is the drum channel
};

struct ControlEvent
{
    std::int64_t tick = 0;
    int channel = 1;
    int controller = 0;
    int value = 0;
};

struct PitchBend
{
    std::int64_t tick = 0;
    int channel = 1;
    int value = 8192; // 0..16383, 8192 = centre
};

// A tempo (FF 51 03 tt tt tt) or time-signature (FF 58 04 nn dd cc bb) event on the timeline.
struct MetaEvent
{
    std::int64_t tick = 0;
    juce::MidiMessage message;
};

// Note order: start, then pitch, then end.
bool noteBefore (const Note& a, const Note& b) noexcept;

void sortNotes (std::vector<Note>& notes);

// Stable, so events at one tick keep the order in which they were added.
void sortMetaEvents (std::vector<MetaEvent>& events);

} // namespace quorelle
