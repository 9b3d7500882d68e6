#include "engine/import/MidiNotePairing.h"

#include <array>

namespace quorelle
{

std::vector<std::optional<double>> noteOffTimes (const juce::MidiMessageSequence& track)
{
    const auto count = track.getNumEvents();
    std::vector<std::optional<double>> offTimes (static_cast<std::size_t> (count));

    // The note-on still waiting for its end, per channel and key; -1 for none.
    constexpr int keysPerChannel = 256; // a malformed data byte can name any key
    std::array<int, 16 * keysPerChannel> open;
    open.fill (-1);

    for (int i = 0; i < count; ++i)
    {
        const auto& message = track.getEventPointer (i)->message;
        const bool isOn = message.isNoteOn();
        if (! isOn && ! message.isNoteOff (true))
            continue;

        const auto key =
            static_cast<std::size_t> ((message.getChannel() - 1) * keysPerChannel + message.getNoteNumber());
        auto& waiting = open[key];
        if (waiting >= 0)
            offTimes[static_cast<std::size_t> (waiting)] = message.getTimeStamp();
        waiting = isOn ? i : -1;
    }
    return offTimes;
}

} // namespace quorelle
