/*
 * Checks how analyseTrackDna settles the tempo, builds the tempo map, measures and places sources,
 * and which inputs it refuses. loopAt builds small MIDI sources, optionally carrying conductor
 * events, and each test compares bpm, tempoMap, length, the conflict flag and warnings, or the
 * failure text caught by failureText. The conductor is the first source with events, a tempo
 * override drops its tempo events, and every source must fit a region of 983040 ticks. The last
 * test pins the exact text that the combined hash is computed from.
 */
#include "engine/timeline/TempoMeter.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/FailureText.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorelle
{
namespace
{
using test::audioSource;
using test::evenNotes;
using test::failureText;
using test::framesOver;
using test::midiSource;

// Four quarter notes of a C major triad: a small pitched MIDI source.
Source loopAt (double bpm, const std::vector<MetaEvent>& conductor = {}, int pitch = 60)
{
    // The trailing 0.0 leaves the source without a host tempo; source.tempo is set only when no
    // conductor events are given, since those supply the tempo instead.
    auto source = midiSource (evenNotes (4, 960, 480, pitch), conductor, 0.0);
    if (conductor.empty())
        source.tempo = bpm;
    return source;
}

std::uint32_t microsecondsAt (double bpm)
{
    // Microseconds per quarter note, rounded to the nearest: 120 BPM gives 500000 and 10 BPM
    // 6000000.
    return static_cast<std::uint32_t> (std::llround (60000000.0 / bpm));
}

TEST (TempoAndAlignment, OverrideReplacesTheConductorsTempoEvents)
{
    const auto conductor = loopAt (0.0, { makeTempoEvent (0, microsecondsAt (100.0)), makeMeterEvent (0, 3, 2),
                                          makeTempoEvent (1920, microsecondsAt (90.0)) });
    // Sources at other tempos and a host tempo that disagrees would all conflict
    // without the override.
    auto other = loopAt (140.0);
    auto hosted = midiSource (evenNotes (2, 960, 480, 64), { makeTempoEvent (0, microsecondsAt (70.0)) }, 128.0);

    // Under the 128 override only the meter event stays in the map, the tempo is 128 at confidence
    // 1, and none of the disagreeing sources raises a conflict, a tempo warning or a host warning.
    const auto dna = analyseTrackDna ({ conductor, other, hosted }, 128.0, -1);
    EXPECT_EQ (dna.bpm, 128.0);
    EXPECT_EQ (dna.bpmConfidence, 1.0);
    ASSERT_EQ (dna.tempoMap.size(), 1u);
    EXPECT_TRUE (isMeterEvent (dna.tempoMap[0].message));
    EXPECT_FALSE (dna.tempoConflict);
    EXPECT_FALSE (dna.warnings.joinIntoString ("|").contains ("tempo"));
    EXPECT_FALSE (dna.warnings.joinIntoString ("|").contains ("Host"));
}

TEST (TempoAndAlignment, ConductorIsTheFirstSourceWithEvents)
{
    const auto plain = loopAt (110.0);
    const auto mapped = loopAt (0.0, { makeTempoEvent (0, microsecondsAt (96.0)) });
    // plain comes first but has no events, so mapped conducts and its 96 BPM wins over plain's
    // 110.
    const auto dna = analyseTrackDna ({ plain, mapped }, 0.0, -1);
    EXPECT_DOUBLE_EQ (dna.bpm, 96.0);
    EXPECT_EQ (dna.tempoMap.size(), 1u);

    // Without events anywhere the first source leads.
    EXPECT_DOUBLE_EQ (analyseTrackDna ({ plain, loopAt (100.0) }, 0.0, -1).bpm, 110.0);
}

struct ConflictCase
{
    double secondTempo;
    bool conflict;
};

class TempoConflict : public ::testing::TestWithParam<ConflictCase>
{
};

TEST_P (TempoConflict, DifferenceAbove075BpmConflicts)
{
    const auto& c = GetParam();
    // The second tempo may differ from 120 by up to 0.75 BPM either way; 0.76 already conflicts.
    const auto dna = analyseTrackDna ({ loopAt (120.0), loopAt (c.secondTempo) }, 0.0, -1);
    EXPECT_EQ (dna.tempoConflict, c.conflict);
    EXPECT_EQ (dna.warnings.contains ("Source tempos conflict. Set BPM explicitly before generating."), c.conflict);
}

INSTANTIATE_TEST_SUITE_P (Table, TempoConflict,
                          ::testing::Values (ConflictCase { 120.75, false }, ConflictCase { 120.76, true },
                                             ConflictCase { 119.25, false }, ConflictCase { 119.24, true },
                                             ConflictCase { 121.0, true }));

TEST (TempoAndAlignment, ConflictWarningIsRaisedOnce)
{
    // Both 121 and 100 disagree with 120, yet the warning appears once, first in the list;
    // searching from index 1 finds no second copy.
    const auto dna = analyseTrackDna ({ loopAt (120.0), loopAt (121.0), loopAt (100.0) }, 0.0, -1);
    EXPECT_TRUE (dna.tempoConflict);
    EXPECT_EQ (dna.warnings.indexOf ("Source tempos conflict. Set BPM explicitly before generating."), 0);
    EXPECT_EQ (dna.warnings.indexOf ("Source tempos conflict. Set BPM explicitly before generating.", false, 1), -1);
}

TEST (TempoAndAlignment, HostTempoWarnings)
{
    // A MIDI file at 100 BPM imported under a host at 128.
    const auto hostedMidi =
        midiSource (evenNotes (4, 960, 480, 60), { makeTempoEvent (0, microsecondsAt (100.0)) }, 128.0);
    // Audio whose pulse the host tempo overrules: no conflict, only a note.
    const auto uncertainAudio = audioSource (framesOver (4.0), 4.0, { 100.0, 0.4, 100.0 }, "uncertain.wav");

    // The MIDI file's 100 BPM against its host's 128 conflicts and leads the warnings; the note
    // about the uncertain audio pulse follows it.
    const auto dna = analyseTrackDna ({ hostedMidi, uncertainAudio }, 0.0, -1);
    EXPECT_TRUE (dna.tempoConflict);
    EXPECT_EQ (dna.warnings[0], "Host and MIDI-file tempos conflict. Confirm a constant BPM in Advanced or reimport "
                                "at the intended host tempo.");
    EXPECT_EQ (dna.warnings[1],
               "Host BPM sets the grid. Audio pulse is uncertain; check the clip timing against the DAW.");

    const auto confident = audioSource (framesOver (4.0), 4.0, { 100.0, 0.6, 100.0 });
    // Alone, audio with a pulse confidence of 0.6 raises no conflict and no host warning.
    const auto calm = analyseTrackDna ({ confident }, 0.0, -1);
    EXPECT_FALSE (calm.tempoConflict);
    EXPECT_FALSE (calm.warnings.joinIntoString ("|").contains ("Host"));
}

TEST (TempoAndAlignment, LaterEventOfAKindAtATickWins)
{
    const auto conductor = loopAt (0.0, { makeTempoEvent (0, microsecondsAt (100.0)), makeMeterEvent (0, 3, 2),
                                          makeTempoEvent (0, microsecondsAt (150.0)), makeMeterEvent (0, 6, 3),
                                          makeTempoEvent (960, microsecondsAt (90.0)) });
    // At tick 0 the second tempo (150) and the second meter (6/8) replace the first ones, leaving
    // tempo, meter and the 90 BPM event at 960: three entries.
    const auto dna = analyseTrackDna ({ conductor }, 0.0, -1);
    ASSERT_EQ (dna.tempoMap.size(), 3u);
    EXPECT_EQ (dna.tempoMap[0].tick, 0);
    EXPECT_DOUBLE_EQ (tempoBpm (dna.tempoMap[0].message), 150.0);
    EXPECT_EQ (meterOf (dna.tempoMap[1].message).numerator, 6);
    EXPECT_EQ (dna.tempoMap[2].tick, 960);
    // The tempo at tick 0 is the session tempo too.
    EXPECT_DOUBLE_EQ (dna.bpm, 150.0);
}

TEST (TempoAndAlignment, ConductorOffsetMovesItsMap)
{
    auto conductor = loopAt (0.0, { makeTempoEvent (0, microsecondsAt (100.0)), makeMeterEvent (1920, 3, 2) });
    conductor.offset = 3840;
    // The offset is added to every map tick: 0 becomes 3840 and 1920 becomes 5760.
    const auto dna = analyseTrackDna ({ conductor }, 0.0, -1);
    ASSERT_EQ (dna.tempoMap.size(), 2u);
    EXPECT_EQ (dna.tempoMap[0].tick, 3840);
    EXPECT_EQ (dna.tempoMap[1].tick, 5760);
}

TEST (TempoAndAlignment, AudioExtentFollowsTheTempoMap)
{
    auto audio = audioSource (framesOver (60.0), 60.0);
    audio.offset = 960;
    // At the default 120 BPM, 60 s is 120 beats or 115200 ticks; after the 960 offset the length
    // is 116160.
    const auto dna = analyseTrackDna ({ audio }, 0.0, -1);
    EXPECT_EQ (dna.length, 116160);

    // Under a map that halves the tempo after one bar, 60 s cover 1 bar + 116 beats at 60.
    const auto conductor =
        loopAt (0.0, { makeTempoEvent (0, microsecondsAt (120.0)), makeTempoEvent (3840, microsecondsAt (60.0)) });
    // The first 3840-tick bar at 120 BPM takes 2 s; the remaining 58 s at 60 BPM are 58 beats, so
    // the audio ends at 3840 + 55680.
    const auto slowed = analyseTrackDna ({ conductor, audioSource (framesOver (60.0), 60.0) }, 0.0, -1);
    EXPECT_EQ (slowed.length, 3840 + 58 * 960);
}

struct AlignmentCase
{
    std::int64_t offset;
    std::int64_t length;
    const char* failure;
};

class Alignment : public ::testing::TestWithParam<AlignmentCase>
{
};

TEST_P (Alignment, RegionLimitHolds)
{
    const auto& c = GetParam();
    // The region is 983040 ticks (256 bars of 3840); a source must start at or after 0, have a
    // length above zero and end inside it, so ending at 983041 fails by one tick, and the int64
    // extremes get the same message.
    auto source = loopAt (120.0);
    source.offset = c.offset;
    source.length = c.length;
    EXPECT_EQ (failureText ([&] { analyseTrackDna ({ source }, 0.0, -1); }), c.failure);
}

INSTANTIATE_TEST_SUITE_P (
    Table, Alignment,
    ::testing::Values (
        AlignmentCase { 983040 - 3840, 3840, "" }, AlignmentCase { 0, 983040, "" },
        AlignmentCase { 983040 - 3839, 3840, "Source alignment exceeds the region limit." },
        AlignmentCase { -1, 3840, "Source alignment exceeds the region limit." },
        AlignmentCase { 0, 0, "Source alignment exceeds the region limit." },
        AlignmentCase { 983041, 1, "Source alignment exceeds the region limit." },
        AlignmentCase { std::numeric_limits<std::int64_t>::max(), 3840, "Source alignment exceeds the region limit." },
        AlignmentCase { std::numeric_limits<std::int64_t>::min(), 3840, "Source alignment exceeds the region limit." },
        AlignmentCase { 0, std::numeric_limits<std::int64_t>::max(), "Source alignment exceeds the region limit." }));

struct AudioPlacementCase
{
    std::int64_t offset;
    double seconds;
    const char* failure;
};

class AudioPlacement : public ::testing::TestWithParam<AudioPlacementCase>
{
};

TEST_P (AudioPlacement, EndMustStayInTheRegion)
{
    // 512 s at 120 BPM is the whole region: an end past it fails while the audio
    // is placed, a negative offset when it is aligned.
    const auto& c = GetParam();
    // Trace: 511.5 s at 120 BPM is 1023 beats or 982080 ticks; from offset 960 it ends exactly at
    // 983040, from 961 one tick past. The int64 extremes give the placement message, not the
    // alignment one.
    auto audio = audioSource (framesOver (1.0), 1.0);
    audio.durationSeconds = c.seconds;
    audio.offset = c.offset;
    EXPECT_EQ (failureText ([&] { analyseTrackDna ({ audio }, 0.0, -1); }), c.failure);
}

INSTANTIATE_TEST_SUITE_P (
    Table, AudioPlacement,
    ::testing::Values (AudioPlacementCase { 960, 511.5, "" },
                       AudioPlacementCase { 961, 511.5, "Source exceeds the canonical timeline limit." },
                       AudioPlacementCase { 0, 600.0, "Source exceeds the canonical timeline limit." },
                       AudioPlacementCase { -960, 10.0, "Source alignment exceeds the region limit." },
                       AudioPlacementCase { std::numeric_limits<std::int64_t>::min(), 10.0,
                                            "Source exceeds the canonical timeline limit." },
                       AudioPlacementCase { std::numeric_limits<std::int64_t>::max(), 10.0,
                                            "Source exceeds the canonical timeline limit." }));

struct NoteLimitCase
{
    int secondCount;
    const char* failure;
};

class CombinedNoteLimit : public ::testing::TestWithParam<NoteLimitCase>
{
};

TEST_P (CombinedNoteLimit, CountsEveryChannel)
{
    const auto& c = GetParam();
    // Drum notes count towards the limit as well.
    const auto first = midiSource (evenNotes (5000, 120, 60, 38, 0, 10));
    const auto second = midiSource (evenNotes (c.secondCount, 120, 60, 64));
    EXPECT_EQ (failureText ([&] { analyseTrackDna ({ first, second }, 0.0, -1); }), c.failure);
}

INSTANTIATE_TEST_SUITE_P (Table, CombinedNoteLimit,
                          ::testing::Values (NoteLimitCase { 3192, "" },
                                             NoteLimitCase { 3193, "Combined source note limit is 8192." }));

struct BadInputCase
{
    const char* name;
    std::vector<Source> sources;
    double tempoOverride;
    const char* failure;
};

class RefusedInput : public ::testing::TestWithParam<BadInputCase>
{
};

TEST_P (RefusedInput, WithItsMessage)
{
    const auto& c = GetParam();
    // analyse must refuse the same inputs with the same message. Tempos must lie in 20 to 300 BPM
    // inclusive; NaN, infinity and values just outside fail, while an override of 300 is accepted
    // over a 10 BPM source tempo.
    EXPECT_EQ (failureText ([&] { analyseTrackDna (c.sources, c.tempoOverride, -1); }), c.failure);
    EXPECT_EQ (failureText ([&] { analyse (c.sources, c.tempoOverride, -1); }), c.failure);
}

Source withTempo (Source source, double bpm)
{
    // Sets the source's own tempo, which the cases push outside or onto the edges of the allowed
    // range.
    source.tempo = bpm;
    return source;
}

INSTANTIATE_TEST_SUITE_P (
    Table, RefusedInput,
    ::testing::Values (
        BadInputCase { "empty", {}, 0.0, "Import a source first." },
        BadInputCase {
            "slow", { withTempo (loopAt (120.0), 19.99) }, 0.0, "Confirm BPM between 20 and 300 in Advanced." },
        BadInputCase {
            "fast", { withTempo (loopAt (120.0), 300.01) }, 0.0, "Confirm BPM between 20 and 300 in Advanced." },
        BadInputCase {
            "nan", { withTempo (loopAt (120.0), std::nan ("")) }, 0.0, "Confirm BPM between 20 and 300 in Advanced." },
        BadInputCase { "infinite override",
                       { loopAt (120.0) },
                       std::numeric_limits<double>::infinity(),
                       "Confirm BPM between 20 and 300 in Advanced." },
        BadInputCase { "override too fast", { loopAt (120.0) }, 301.0, "Confirm BPM between 20 and 300 in Advanced." },
        BadInputCase { "lowest", { withTempo (loopAt (120.0), 20.0) }, 0.0, "" },
        BadInputCase { "highest override", { withTempo (loopAt (120.0), 10.0) }, 300.0, "" },
        // A 10 BPM event past the end of every source still fails; an override leaves it out.
        BadInputCase { "slow event",
                       { loopAt (0.0, { makeTempoEvent (0, 500000), makeTempoEvent (900000, 6000000) }) },
                       0.0,
                       "Tempo map contains unsupported BPM." },
        BadInputCase { "slow event overridden",
                       { loopAt (0.0, { makeTempoEvent (0, 500000), makeTempoEvent (900000, 6000000) }) },
                       90.0,
                       "" }),
    [] (const ::testing::TestParamInfo<BadInputCase>& testCase)
    {
        // Test names may not contain spaces, so each space in a case name becomes an underscore.
        auto name = std::string (testCase.param.name);
        std::replace (name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST (TempoAndAlignment, ZeroTempoEventInAStoredMapIsRefused)
{
    auto conductor = loopAt (0.0, { makeTempoEvent (0, 500000) });
    // A tempo event of zero microseconds, added to the stored metadata after the source is built,
    // must be refused as unsupported BPM.
    conductor.metadata.push_back (makeTempoEvent (960, 0));
    EXPECT_EQ (failureText ([&] { analyseTrackDna ({ conductor }, 0.0, -1); }), "Tempo map contains unsupported BPM.");
}

TEST (TempoAndAlignment, LengthOverviewRatioAndAudioOnly)
{
    auto first = audioSource (framesOver (2.0), 2.0);
    first.waveform[0] = 0.25f;
    first.waveform[5] = 1.0f;
    first.harmonicRatio = 0.8;
    auto second = audioSource (framesOver (1.0), 1.0);
    second.offset = 7680;
    second.waveform[0] = 0.75f;
    second.harmonicRatio = 0.4;

    const auto audio = analyseTrackDna ({ first, second }, 0.0, -1);
    EXPECT_TRUE (audio.audioOnly);
    // The second source starts at 7680 and its 1 s at 120 BPM is 1920 ticks, so the length is
    // 9600.
    EXPECT_EQ (audio.length, 7680 + 1920);
    // Where both waveforms have a value at index 0 the overview keeps the larger one, 0.75; index
    // 5 keeps the first source's 1.0.
    EXPECT_EQ (audio.overview[0], 0.75f);
    EXPECT_EQ (audio.overview[5], 1.0f);
    // The harmonic ratio is the mean over sources, (0.8 + 0.4) / 2; in the mixed run the MIDI
    // source counts as 0.85.
    EXPECT_DOUBLE_EQ (audio.harmonicRatio, 0.6);

    const auto mixed = analyseTrackDna ({ first, second, loopAt (120.0) }, 0.0, -1);
    EXPECT_FALSE (mixed.audioOnly);
    EXPECT_DOUBLE_EQ (mixed.harmonicRatio, (0.8 + 0.4 + 0.85) / 3.0);
}

TEST (CombinedHash, FollowsOrderOffsetAndContentButNotNames)
{
    const auto a = loopAt (120.0, {}, 60);
    const auto b = loopAt (120.0, {}, 62);
    const auto base = analyseTrackDna ({ a, b }, 0.0, -1).hash;
    // The combined hash is 64 lowercase hexadecimal digits.
    EXPECT_EQ (base.length(), 64);
    EXPECT_TRUE (base.containsOnly ("0123456789abcdef"));

    auto renamed = a;
    renamed.name = "other.mid";
    renamed.path = "/elsewhere/other.mid";
    // Name and path do not enter the hash, while order, offset, note content and role hint each
    // change it.
    EXPECT_EQ (analyseTrackDna ({ renamed, b }, 0.0, -1).hash, base);

    auto moved = a;
    moved.offset = 960;
    auto hinted = a;
    hinted.roleHint = "bass";
    for (const auto& changed : { analyseTrackDna ({ b, a }, 0.0, -1).hash, analyseTrackDna ({ moved, b }, 0.0, -1).hash,
                                 analyseTrackDna ({ loopAt (120.0, {}, 61), b }, 0.0, -1).hash,
                                 analyseTrackDna ({ hinted, b }, 0.0, -1).hash })
        EXPECT_NE (changed, base);

    // The text hashed is each source's hash, offset and role hint.
    const juce::String text = a.hash + ":0:;" + b.hash + ":0:;";
    // With both sources at offset 0 and empty role hints each contributes "hash:0:;", and hashing
    // the UTF-8 bytes of the concatenation must reproduce the combined hash.
    EXPECT_EQ (base, contentHash (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

} // namespace
} // namespace quorelle
