/*
 * Builds the bar list from the time signatures in the tempo map, and maps ticks to bars, grid
 * cells and register bands. Meter events are taken in the order the tempo map lists them and
 * applied at each bar start. Each meter is validated before its bar is laid. The loop ends once a
 * bar reaches length; it throws rather than lay an empty bar or more than maxAnalysisBars.
 */
#include "engine/analysis/BarGrid.h"

#include "engine/support/Checks.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"

#include <algorithm>

namespace quorelle
{
namespace
{
// Numerators may run to 32, and denominators to 2^5 = 32.
constexpr int maxMeterValue = 32;
constexpr int maxDenominatorPower = 5;
// Bands start at pitch 24 and span 7 semitones each. Pitch 60 gives (60 - 24) / 7 = 5, anything
// below 24 falls in band 0, and anything from 101 up falls in band 11.
constexpr int lowestBandPitch = 24;
constexpr int semitonesPerBand = 7;
constexpr int highestBand = 11;

struct RawMeter
{
    // The defaults mean 4/4, since the denominator is 2^2 = 4.
    int numerator = 4;
    int denominatorPower = 2;
};

// The bytes as the event holds them; an event without its four data bytes
// names no meter at all.
RawMeter rawMeterOf (const juce::MidiMessage& message)
{
    if (message.getMetaEventLength() != 4)
        return { 0, 0 };
    // The first byte is the numerator and the second is the power of two of the denominator. Both
    // are unsigned, so the power is never negative, and the zero numerator returned above always
    // fails checkedMeter.
    const auto* data = message.getMetaEventData();
    return { data[0], data[1] };
}

// Every denominator a byte can name outside 1..32 is refused before it is formed.
Meter checkedMeter (const RawMeter& raw)
{
    require (raw.numerator >= 1 && raw.numerator <= maxMeterValue && raw.denominatorPower <= maxDenominatorPower,
             invalidMeterMessage);
    return { raw.numerator, 1 << raw.denominatorPower };
}
} // namespace

void buildBarGrid (const std::vector<MetaEvent>& tempoMap, std::int64_t length, TrackDna& dna)
{
    // Both vectors are cleared first so a rerun on the same dna starts fresh. A length of zero or
    // less leaves them empty.
    dna.bars.clear();
    dna.harmony.clear();
    if (length <= 0)
        return;

    std::vector<const MetaEvent*> meterEvents;
    for (const auto& event : tempoMap)
        if (isMeterEvent (event.message))
            meterEvents.push_back (&event);

    RawMeter raw;
    std::size_t nextMeter = 0;
    std::int64_t barStart = 0;
    for (;;)
    {
        // Every meter event at or before this bar start is applied in turn, and the last one wins.
        // An event that fell inside the previous bar became that bar's end, so it is applied here
        // at the next bar's start.
        while (nextMeter < meterEvents.size() && meterEvents[nextMeter]->tick <= barStart)
            raw = rawMeterOf (meterEvents[nextMeter++]->message);
        const auto meter = checkedMeter (raw);

        if (dna.bars.empty())
        {
            // Only the first bar's meter is recorded on dna.
            dna.meterNumerator = meter.numerator;
            dna.meterDenominator = meter.denominator;
        }

        const auto fullBar = barTicks (meter.numerator, meter.denominator);
        auto barEnd = std::min (barStart + fullBar, length);
        if (nextMeter < meterEvents.size() && meterEvents[nextMeter]->tick < barEnd)
            barEnd = meterEvents[nextMeter]->tick;
        // Less than one grid cell after a bar is no bar of its own: many files
        // end their tracks a tick or so past the last bar line.
        if ((length - barEnd) * gridCellsPerBar < fullBar)
            barEnd = length;

        // Throws rather than loop on an empty bar or grow past maxAnalysisBars.
        require (barEnd > barStart && dna.bars.size() < maxAnalysisBars, meterCapacityMessage);

        Bar bar;
        bar.start = barStart;
        bar.end = barEnd;
        bar.ticksPerBeat = beatTicks (meter.denominator);
        bar.beats = meter.numerator;
        dna.bars.push_back (bar);

        BarHarmony harmony;
        harmony.start = barStart;
        harmony.end = barEnd;
        dna.harmony.push_back (harmony);

        if (barEnd >= length)
            break;
        barStart = barEnd;
    }
}

std::size_t barIndexAt (const std::vector<Bar>& bars, std::int64_t tick)
{
    // Binary search for the first bar that starts after the tick; the answer is the bar before it.
    // This relies on starts rising, as buildBarGrid lays them.
    const auto after = std::upper_bound (bars.begin(), bars.end(), tick,
                                         [] (std::int64_t value, const Bar& bar) { return value < bar.start; });
    return after == bars.begin() ? 0 : static_cast<std::size_t> (after - bars.begin()) - 1;
}

int cellInBar (const Bar& bar, std::int64_t tick)
{
    // Measured against the full meter, so a bar cut short by a meter change leaves its later cells
    // unused. A tick halfway through a full bar gives cell 48, and out-of-bar ticks clamp to 0 or
    // 95.
    const auto fullBar = static_cast<std::int64_t> (bar.beats) * bar.ticksPerBeat;
    const auto cell = (tick - bar.start) * gridCellsPerBar / fullBar;
    return static_cast<int> (std::clamp<std::int64_t> (cell, 0, gridCellsPerBar - 1));
}

int registerBandOf (int pitch)
{
    return std::clamp ((pitch - lowestBandPitch) / semitonesPerBand, 0, highestBand);
}

} // namespace quorelle
