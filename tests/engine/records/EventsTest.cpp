/*
 * Checks the timebase arithmetic, the sort orders for notes and tempo or meter events, and the
 * round trip of building a tempo or meter event and reading it back. Ties between notes and
 * between meta events must keep their input order.
 */
#include "engine/records/Events.h"
#include "engine/timeline/TempoMeter.h"
#include "engine/timeline/Timebase.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
// A bar is 3840 * numerator / denominator ticks and a beat is 3840 / denominator. For example, 7/8
// gives 3360 and 480, so a quarter note is 960 ticks.
TEST (Timebase, BarAndBeatLengthsFollowTheMeter)
{
    struct Case
    {
        int numerator, denominator;
        std::int64_t bar, beat;
    };
    for (const auto& c : { Case { 4, 4, 3840, 960 }, Case { 7, 8, 3360, 480 }, Case { 3, 2, 5760, 1920 },
                           Case { 5, 32, 600, 120 }, Case { 1, 1, 3840, 3840 }, Case { 32, 32, 3840, 120 } })
    {
        EXPECT_EQ (barTicks (c.numerator, c.denominator), c.bar) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (beatTicks (c.denominator), c.beat) << c.numerator << "/" << c.denominator;
    }
    EXPECT_EQ (canonicalRegionTicks, 256 * ticksPer44Bar);
}

// Grid cells are 40 ticks wide, giving 96 per 3840-tick bar, and are counted from the start of the
// bar. For example, 3840 * 7 + 1920 lands 1920 ticks into bar 7, and 1920 / 40 = 48.
TEST (Timebase, GridCellOfATickInsideItsBar)
{
    EXPECT_EQ (gridCellOf (0), 0);
    EXPECT_EQ (gridCellOf (39), 0);
    EXPECT_EQ (gridCellOf (40), 1);
    EXPECT_EQ (gridCellOf (3839), 95);
    EXPECT_EQ (gridCellOf (3840 * 7 + 1920), 48);
}

// noteBefore compares start, then pitch, then end, and ignores velocity and channel.
TEST (NoteOrder, SortsByStartThenPitchThenEnd)
{
    const Note early { 0, 999, 61, 100, 1 };
    const Note lowerPitch { 0, 2000, 60, 100, 1 };
    const Note shorter { 0, 100, 60, 100, 1 };
    const Note later { 1, 2, 0, 100, 1 };

    EXPECT_TRUE (noteBefore (lowerPitch, early)) << "pitch decides before end";
    EXPECT_FALSE (noteBefore (early, lowerPitch));
    EXPECT_TRUE (noteBefore (shorter, lowerPitch)) << "same start and pitch: end decides";
    EXPECT_TRUE (noteBefore (early, later)) << "start decides first";

    const Note twin { 0, 100, 60, 7, 3 };
    EXPECT_FALSE (noteBefore (shorter, twin));
    EXPECT_FALSE (noteBefore (twin, shorter)) << "equal in all three keys is equivalent";

    // Both twin and shorter sort first, as equals at start 0, pitch 60 and end 100. twin was
    // listed first, so a stable sort keeps it at index 0 with velocity 7.
    std::vector<Note> notes { later, early, twin, lowerPitch, shorter };
    sortNotes (notes);
    ASSERT_EQ (notes.size(), 5u);
    EXPECT_EQ (notes[0].velocity, 7) << "stable among equivalent notes";
    EXPECT_EQ (notes[1].velocity, 100);
    EXPECT_EQ (notes[2].end, 2000);
    EXPECT_EQ (notes[3].pitch, 61);
    EXPECT_EQ (notes[4].start, 1);
}

// Sorting is by tick only. At tick 0 the tempo was inserted before the meter, and at 960 the meter
// came before the tempo, so each pair keeps that order.
TEST (MetaEventOrder, EventsAtOneTickKeepTheirInsertionOrder)
{
    std::vector<MetaEvent> events { makeMeterEvent (960, 3, 2), makeTempoEvent (0, 400000),
                                    makeTempoEvent (960, 600000), makeMeterEvent (0, 4, 2) };
    sortMetaEvents (events);
    ASSERT_EQ (events.size(), 4u);
    EXPECT_TRUE (isTempoEvent (events[0].message));
    EXPECT_TRUE (isMeterEvent (events[1].message));
    EXPECT_TRUE (isMeterEvent (events[2].message));
    EXPECT_EQ (events[2].tick, 960);
    EXPECT_TRUE (isTempoEvent (events[3].message));
}

// A tempo event is 6 bytes and a meter event is 7. A tempo of 500000 microseconds is 0.5 seconds
// per quarter, or 120 bpm. A tempo of 0 reads as 0 bpm. The meter's third argument is an exponent:
// 3 gives a denominator of 8. Asking the wrong kind of event gives 0 seconds per quarter, or a
// numerator of 4.
TEST (TempoMeter, ReadsWhatItBuilds)
{
    const auto tempo = makeTempoEvent (0, 500000);
    EXPECT_EQ (tempo.message.getRawDataSize(), 6);
    EXPECT_DOUBLE_EQ (tempoSecondsPerQuarter (tempo.message), 0.5);
    EXPECT_DOUBLE_EQ (tempoBpm (tempo.message), 120.0);
    EXPECT_DOUBLE_EQ (tempoBpm (makeTempoEvent (0, 0).message), 0.0);
    EXPECT_FALSE (isMeterEvent (tempo.message));

    const auto meter = makeMeterEvent (0, 7, 3, 12, 8);
    EXPECT_EQ (meter.message.getRawDataSize(), 7);
    EXPECT_EQ (meterOf (meter.message).numerator, 7);
    EXPECT_EQ (meterOf (meter.message).denominator, 8);
    EXPECT_DOUBLE_EQ (tempoSecondsPerQuarter (meter.message), 0.0);

    const auto notMeta = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    EXPECT_FALSE (isTempoEvent (notMeta));
    EXPECT_EQ (meterOf (notMeta).numerator, 4);
}
} // namespace
} // namespace quorelle
