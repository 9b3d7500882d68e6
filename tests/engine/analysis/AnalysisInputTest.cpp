/*
 * Fuzzes analyseTrackDna with 600 source sets drawn from a fixed seed, each holding all intact or
 * all damaged sources, and requires every run either to succeed or to throw one of the listed
 * messages. randomSource makes its draws in a fixed order, so each run sees the same sets; adding
 * or reordering a draw changes every later set. On success the result's shape is checked, and
 * enough sets must succeed for the fuzzing to reach past the input checks.
 */
#include "engine/timeline/TempoMeter.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/FailureText.h"
#include "support/SourceFixtures.h"

#include "support/RandomDraw.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace quorelle
{
namespace
{
// Source sets with values no import makes but a damaged or hand-edited
// session could hold: extreme offsets, lengths and tempos, meter bytes out of
// range, frames with non-finite values, notes past their source's length, odd
// channels and pitches. Run under the sanitizers, any overflow or bad index
// shows here.
using test::Draw;

// The choices include zero, a negative value, a huge value, NaN and infinity.
float oddFloat (Draw& draw)
{
    return draw.pick<float> ({ 0.0f, 0.3f, 1.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity() });
}

// A damaged source may hold anything; an intact one keeps to what its
// limits allow but still carries odd notes and frame values.
Source randomSource (Draw& draw, bool damaged)
{
    Source source;
    source.hash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    source.kind = draw.below (2) == 0 ? midiSourceKind : audioSourceKind;
    constexpr auto farthest = std::numeric_limits<std::int64_t>::max();
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    // Damaged offsets include both int64 extremes and damaged lengths include int64 max, so any
    // sum of offset and length in the analysis can reach overflow; intact sources keep to three
    // small offsets.
    source.offset = damaged ? draw.pick<std::int64_t> ({ 0, 960, 500000, 983040, -1, farthest, lowest })
                            : draw.pick<std::int64_t> ({ 0, 960, 3840 });
    source.length = damaged ? draw.pick<std::int64_t> ({ 1, 480, 983040, 0, -5, farthest })
                            : draw.pick<std::int64_t> ({ 480, 3840, 200000 });
    // The damaged tempos 0, 19 and NaN fall outside 20 to 300.
    source.tempo = damaged ? draw.pick<double> ({ 120.0, 20.0, 300.0, 0.0, 19.0, std::nan ("") }) : 120.0;
    source.tempoConfidence = draw.unit();
    source.hostTempo = draw.pick<double> ({ 0.0, 128.0, 19.0 });
    source.hasTempoMeta = draw.below (2) == 0;
    source.durationSeconds =
        damaged ? draw.pick<double> ({ 0.0, 1.5, 600.0, -1.0, std::nan ("") }) : draw.pick<double> ({ 0.0, 1.5, 30.0 });
    source.harmonicRatio = draw.unit();

    // Only damaged sources get tempo or meter events, up to five of them, at ticks below 20000.
    const auto metaCount = damaged ? draw.below (6) : 0;
    for (std::uint64_t i = 0; i < metaCount; ++i)
    {
        const auto tick = static_cast<std::int64_t> (draw.below (20000));
        // Tempo values include 0 and 0xffffff; meter events pass raw bytes such as a numerator of
        // 0 or 255 and a denominator byte of 200.
        if (draw.below (2) == 0)
            source.metadata.push_back (
                makeTempoEvent (tick, draw.pick<std::uint32_t> ({ 500000, 250000, 1000000, 0, 6000000, 0xffffff })));
        else
            source.metadata.push_back (makeMeterEvent (tick, draw.pick<std::uint8_t> ({ 4, 7, 1, 32, 0, 33, 255 }),
                                                       draw.pick<std::uint8_t> ({ 2, 3, 0, 5, 6, 200 })));
    }
    // Events and notes are sorted by the library's own sorters, so the analysis sees them in
    // sorted order even though the draws come unordered.
    sortMetaEvents (source.metadata);

    const auto noteCount = draw.below (40);
    for (std::uint64_t i = 0; i < noteCount; ++i)
    {
        const auto start = static_cast<std::int64_t> (draw.below (300000));
        // Each end is at least one tick past its start, so every note has a positive length, while
        // pitches -3 and 200 and channels 0 and 99 lie outside the MIDI ranges.
        source.notes.push_back ({ start, start + static_cast<std::int64_t> (draw.below (8000)) + 1,
                                  draw.pick ({ 0, 36, 60, 127, -3, 200 }), draw.pick ({ 1, 64, 127 }),
                                  draw.pick ({ 1, 2, 10, 16, 0, 99 }) });
    }
    sortNotes (source.notes);

    if (source.kind == audioSourceKind)
    {
        auto frames = test::framesOver (draw.pick ({ 0.01, 2.0, 20.0 }), 2048);
        // Each frame gets an odd value in every scalar field and in one randomly drawn bin of each
        // of its three arrays.
        for (auto& frame : frames)
        {
            frame.rms = oddFloat (draw);
            frame.onset = oddFloat (draw);
            frame.lowOnset = oddFloat (draw);
            frame.clarity = oddFloat (draw);
            frame.chroma[draw.below (12)] = oddFloat (draw);
            frame.bassChroma[draw.below (12)] = oddFloat (draw);
            frame.registerBands[draw.below (12)] = oddFloat (draw);
        }
        // About a quarter of damaged audio sources get a final frame time that is negative, huge
        // or NaN.
        if (damaged && draw.below (4) == 0)
            frames.back().time = draw.pick<double> ({ -1.0, 1e9, std::nan ("") });
        source.features = std::move (frames);
    }
    for (auto& cell : source.waveform)
        cell = static_cast<float> (draw.unit());
    return source;
}

TEST (AnalysisInput, AnySourceSetAnalysesOrFailsWithItsMessage)
{
    // The empty string stands for success, since failureText returns it when the action throws
    // nothing.
    const juce::StringArray messages { "",
                                       "Import a source first.",
                                       "Source exceeds the canonical timeline limit.",
                                       "Confirm BPM between 20 and 300 in Advanced.",
                                       "Tempo map contains unsupported BPM.",
                                       "Source alignment exceeds the region limit.",
                                       "Combined source note limit is 8192.",
                                       "Invalid or unsupported meter.",
                                       "Meter map exceeds analysis capacity." };
    Draw draw (7);
    int analysed = 0;
    for (int set = 0; set < 600; ++set)
    {
        std::vector<Source> sources;
        // Zero to sixteen sources, so the empty set and the largest set both come up.
        const auto count = draw.below (17);
        const bool damaged = draw.below (2) == 0;
        for (std::uint64_t i = 0; i < count; ++i)
            sources.push_back (randomSource (draw, damaged));
        // Tonic overrides of 12 and -7 fall outside 0 to 11, and the damaged tempo overrides
        // include -5 and 400.
        const auto tempoOverride = damaged ? draw.pick<double> ({ 0.0, 90.0, -5.0, 400.0 }) : 0.0;
        const auto tonicOverride = draw.pick ({ -1, -1, 3, 11, 12, -7 });

        TrackDna dna;
        const auto failure = test::failureText ([&] { dna = analyseTrackDna (sources, tempoOverride, tonicOverride); });
        // ASSERT stops at the first unexpected message and prints it, so one bad set is reported
        // rather than hundreds.
        ASSERT_TRUE (messages.contains (failure)) << failure;
        if (failure.empty())
        {
            ++analysed;
            // A successful result has one harmony entry per bar, at most 2048 bars, and a last
            // phrase start equal to its length.
            EXPECT_EQ (dna.harmony.size(), dna.bars.size());
            EXPECT_LE (dna.bars.size(), 2048u);
            EXPECT_EQ (dna.phraseStarts.back(), dna.length);
        }
    }
    // Some of the sets get all the way through.
    EXPECT_GT (analysed, 100);
}

} // namespace
} // namespace quorelle
