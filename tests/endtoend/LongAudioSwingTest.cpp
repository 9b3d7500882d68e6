// The swing of long audio. Past 90 s the frames are 46 ms apart, past 180 s
// 93 ms, wider than the cells the swing is read from (21 ms at 120 BPM): a
// straight pulse must still read straight there, and a swung one swung, and
// the same music must read the same swing either side of those lengths.

#include "engine/analysis/TrackDnaAnalysis.h"
#include "engine/import/SourceImport.h"
#include "support/AudioFixtures.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorelle
{
namespace
{
constexpr double straight = 0.5;
constexpr double noOffBeat = 0.0;
constexpr double tripletOffBeat = 2.0 / 3.0;
const std::vector<double> straightSixteenths { 0.25, 0.5, 0.75 };
const std::vector<double> swungSixteenths { 1.0 / 3.0, 0.5, 5.0 / 6.0 };

struct Pulse
{
    std::string what;
    double bpm;
    std::vector<double> offBeats;
    double seconds;
};

std::vector<double> offBeatsOf (double offBeat)
{
    return offBeat > 0.0 ? std::vector<double> { offBeat } : std::vector<double> {};
}

double swingOf (const Pulse& pulse)
{
    const test::ScratchFolder folder;
    const auto file =
        folder.write ("pulse.wav", test::wavBytes (test::drumPulse (pulse.bpm, pulse.offBeats, pulse.seconds, 7)));
    return analyseTrackDna ({ importSource (file, pulse.bpm, {}) }, 0.0, -1).swing;
}

TEST (LongAudioSwing, AStraightPulseReadsStraightAndASwungOneSwungAtEveryHop)
{
    const Pulse straightPulses[] = {
        { "beats only at 128 BPM over 121 s", 128.0, offBeatsOf (noOffBeat), 121.0 },
        { "beats only at 100 BPM over 181 s", 100.0, offBeatsOf (noOffBeat), 181.0 },
        { "straight eighths at 150 BPM over 121 s", 150.0, offBeatsOf (straight), 121.0 },
        { "straight eighths at 120 BPM over 181 s", 120.0, offBeatsOf (straight), 181.0 },
        { "straight sixteenths at 100 BPM over 121 s", 100.0, straightSixteenths, 121.0 },
        { "straight sixteenths at 90 BPM over 181 s", 90.0, straightSixteenths, 181.0 },
    };
    for (const auto& pulse : straightPulses)
    {
        SCOPED_TRACE (pulse.what);
        EXPECT_LE (swingOf (pulse), 0.52);
    }

    const Pulse swungPulses[] = {
        { "triplet eighths at 150 BPM over 121 s", 150.0, offBeatsOf (tripletOffBeat), 121.0 },
        { "triplet eighths at 120 BPM over 181 s", 120.0, offBeatsOf (tripletOffBeat), 181.0 },
        { "swung sixteenths at 140 BPM over 121 s", 140.0, swungSixteenths, 121.0 },
        { "swung sixteenths at 110 BPM over 181 s", 110.0, swungSixteenths, 181.0 },
    };
    for (const auto& pulse : swungPulses)
    {
        SCOPED_TRACE (pulse.what);
        EXPECT_GE (swingOf (pulse), 0.57);
    }
}

// Two seconds either side of where the hop grows, a pulse plays the same
// music: a file of 89 s reads its onsets at the short hop, one of 91 s must
// read them as exactly.
TEST (LongAudioSwing, APulseReadsTheSameSwingEitherSideOfEachHopChange)
{
    struct Cut
    {
        std::string what;
        double bpm;
        std::vector<double> offBeats;
        double shorter, longer;
    };
    const Cut cuts[] = {
        { "swung sixteenths at 110 BPM", 110.0, swungSixteenths, 89.0, 91.0 },
        { "swung sixteenths at 110 BPM", 110.0, swungSixteenths, 179.0, 181.0 },
        { "straight sixteenths at 90 BPM", 90.0, straightSixteenths, 179.0, 181.0 },
    };
    for (const auto& cut : cuts)
    {
        SCOPED_TRACE (cut.what + " cut at " + std::to_string (cut.shorter) + " and " + std::to_string (cut.longer) +
                      " s");
        const auto shorter = swingOf ({ cut.what, cut.bpm, cut.offBeats, cut.shorter });
        const auto longer = swingOf ({ cut.what, cut.bpm, cut.offBeats, cut.longer });
        EXPECT_NEAR (longer, shorter, 0.005);
    }
}

} // namespace
} // namespace quorelle
