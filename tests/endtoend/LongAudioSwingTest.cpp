// The swing of long audio. Past 90 s the frames are 46 ms apart, past 180 s
// 93 ms, wider than the cells the swing is read from (21 ms at 120 BPM): a
// straight pulse must still read straight there, and a swung one swung.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace quorelle
{
namespace
{
constexpr double straight = 0.5;
constexpr double noOffBeat = 0.0;
constexpr double tripletOffBeat = 2.0 / 3.0;

struct Pulse
{
    std::string what;
    double bpm;
    double offBeat;
    double seconds;
};

double swingOf (const Pulse& pulse)
{
    const test::ScratchFolder folder;
    const auto file =
        folder.write ("pulse.wav", test::wavBytes (test::drumPulse (pulse.bpm, pulse.offBeat, pulse.seconds, 7)));
    return analyseTrackDna ({ importSource (file, pulse.bpm, {}) }, 0.0, -1).swing;
}

TEST (LongAudioSwing, AStraightPulseReadsStraightAndASwungOneSwungAtEveryHop)
{
    const Pulse straightPulses[] = {
        { "beats only at 128 BPM over 121 s", 128.0, noOffBeat, 121.0 },
        { "beats only at 100 BPM over 181 s", 100.0, noOffBeat, 181.0 },
        { "straight eighths at 150 BPM over 121 s", 150.0, straight, 121.0 },
        { "straight eighths at 120 BPM over 181 s", 120.0, straight, 181.0 },
    };
    for (const auto& pulse : straightPulses)
    {
        SCOPED_TRACE (pulse.what);
        EXPECT_LE (swingOf (pulse), 0.52);
    }

    const Pulse swungPulses[] = {
        { "triplet eighths at 150 BPM over 121 s", 150.0, tripletOffBeat, 121.0 },
        { "triplet eighths at 120 BPM over 181 s", 120.0, tripletOffBeat, 181.0 },
    };
    for (const auto& pulse : swungPulses)
    {
        SCOPED_TRACE (pulse.what);
        EXPECT_GE (swingOf (pulse), 0.57);
    }
}

} // namespace
} // namespace quorelle
