/*
 * Calls readHostPosition on a null play head, on a play head with no information, and on play
 * heads reporting chosen tempi and positions. It then checks what the resulting HostPosition
 * keeps. Per these cases, a tempo is taken only between 20 and 300 BPM, inclusive, and is
 * otherwise 0. A NaN or infinite position is marked invalid and read as 0, while negative
 * positions pass.
 */
#include "audio/ScriptedPlayHead.h"
#include "plugin/audio/HostPosition.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorelle
{
namespace
{
using test::ScriptedPlayHead;

TEST (HostPositionTest, OnlyUsableTempiAndFinitePositionsAreTaken)
{
    EXPECT_FALSE (readHostPosition (nullptr).positionAvailable);
    ScriptedPlayHead head;
    // A play head whose info is not set yields no position at all.
    EXPECT_FALSE (readHostPosition (&head).positionAvailable);

    struct Case
    {
        double bpm;
        double ppq;
        double expectedTempo;
        bool ppqValid;
    };
    // Each row: the tempo and quarter reported, then the tempo and ppq validity expected. 19.9 and
    // 300.1 fall just outside the accepted range.
    const Case cases[] = {
        { 120.0, 4.5, 120.0, true },
        { 19.9, -2.0, 0.0, true },
        { 20.0, 0.0, 20.0, true },
        { 300.0, 1.0, 300.0, true },
        { 300.1, std::numeric_limits<double>::quiet_NaN(), 0.0, false },
        { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (c.bpm);
        info.setPpqPosition (c.ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
        head.info = info;
        const auto position = readHostPosition (&head);
        EXPECT_TRUE (position.positionAvailable);
        EXPECT_EQ (position.hostTempo, c.expectedTempo);
        EXPECT_EQ (position.ppqValid, c.ppqValid);
        // An invalid position is read as 0, not passed through.
        EXPECT_EQ (position.ppq, c.ppqValid ? c.ppq : 0.0);
        EXPECT_TRUE (position.isPlaying);
        EXPECT_TRUE (position.hasTimeSignature);
        EXPECT_EQ (position.numerator, 7);
        EXPECT_EQ (position.denominator, 8);
    }

    head.info = juce::AudioPlayHead::PositionInfo {}; // a position with nothing in it
    const auto bare = readHostPosition (&head);
    // An empty position still counts as available, but with no tempo, no valid quarter, not
    // playing and no meter.
    EXPECT_TRUE (bare.positionAvailable);
    EXPECT_EQ (bare.hostTempo, 0.0);
    EXPECT_FALSE (bare.ppqValid);
    EXPECT_FALSE (bare.isPlaying);
    EXPECT_FALSE (bare.hasTimeSignature);
}

} // namespace
} // namespace quorelle
