/*
 * Tests importSource on MIDI files from start to finish. Each test writes bytes into a scratch
 * folder, imports them, and checks the resulting Source: notes rescaled to 960 ticks per quarter,
 * length, analysis arrays, tempo data, hash, cancellation polls and refusal messages. The
 * MidiImport fixture ties writing and importing together, and refusalOf turns an import into its
 * error text. Parameterised tables cover structural refusals, per-kind limits (the limit is
 * accepted and one more is refused) and the tempo fallback when a file has no tempo events.
 */
#include "engine/support/SourceFile.h"
#include "engine/import/SourceImport.h"
#include "engine/timeline/TempoMeter.h"
#include "support/FailureText.h"
#include "support/ScratchFolder.h"
#include "support/SmfBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace quorelle
{
namespace
{
using test::Bytes;
using test::SmfBuilder;
using test::TrackBuilder;

// Each test gets a fresh scratch folder, and the file name passed in decides its extension.
class MidiImport : public ::testing::Test
{
protected:
    // A hostBpm of 0 stands for no host tempo; the cancel test is polled during the import.
    Source import (const Bytes& bytes, double hostBpm = 0.0, const juce::String& name = "song.mid",
                   const CancelTest& cancel = {})
    {
        return importSource (folder.write (name, bytes), hostBpm, cancel);
    }

    std::string refusalOf (const Bytes& bytes, const juce::String& name = "song.mid")
    {
        // Returns the import's failure text; MidiLimits expects an empty string when the import
        // succeeds.
        return test::failureText ([&] { import (bytes, 0.0, name); });
    }

    static Bytes oneNote (int division = 960)
    {
        // A single note from file tick 0 to 480 at the given division.
        return SmfBuilder (division).track (TrackBuilder().note (0, 480, 1, 60, 100)).bytes();
    }

    test::ScratchFolder folder;
};

TEST_F (MidiImport, RescalesToNineHundredSixtyTicksPerQuarter)
{
    // Division 480 doubles every tick: 480 becomes 960 and 960 becomes 1920.
    const auto source = import (SmfBuilder (480).track (TrackBuilder().note (480, 960, 3, 64, 90)).bytes());
    EXPECT_EQ (source.kind, "MIDI");
    EXPECT_EQ (source.name, "song.mid");
    EXPECT_EQ (source.path, folder.path().getChildFile ("song.mid").getFullPathName());
    ASSERT_EQ (source.notes.size(), 1u);
    const auto& note = source.notes[0];
    EXPECT_EQ (note.start, 960);
    EXPECT_EQ (note.end, 1920);
    EXPECT_EQ (note.pitch, 64);
    EXPECT_EQ (note.velocity, 90);
    EXPECT_EQ (note.channel, 3);
    EXPECT_EQ (source.length, 1920);
    EXPECT_EQ (source.harmonicRatio, 0.85);
}

TEST_F (MidiImport, AcceptsTheRegionLimitExactly)
{
    // Division 96: file tick 98304 (1024 quarters) is timeline tick 983040.
    const auto atLimit = SmfBuilder (96).track (TrackBuilder().note (0, 98304, 1, 60, 100)).bytes();
    // At 960 ticks per quarter, 256 bars of four quarters are 983040 timeline ticks, so a note
    // ending exactly there is accepted.
    EXPECT_EQ (import (atLimit).length, 983040);

    // One file tick more is ten timeline ticks past the limit.
    const auto pastLimit = SmfBuilder (96).track (TrackBuilder().note (0, 98305, 1, 60, 100)).bytes();
    EXPECT_EQ (refusalOf (pastLimit), "Source exceeds 256 bars at 4/4 (canonical time limit).");

    // Any event counts, not only notes.
    const auto lateController =
        SmfBuilder (96).track (TrackBuilder().note (0, 96, 1, 60, 100).controller (98305, 1, 7, 1)).bytes();
    // The note ends early, but the controller at file tick 98305 alone pushes the source past the
    // limit.
    EXPECT_EQ (refusalOf (lateController), "Source exceeds 256 bars at 4/4 (canonical time limit).");
}

TEST_F (MidiImport, LengthIsTheLastEventOfAnyKind)
{
    TrackBuilder track;
    // The meta event at 4000 comes after the note ends at 960, so it sets the length.
    track.note (0, 960, 1, 60, 100).meta (4000, 0x01, { 'h', 'i' });
    EXPECT_EQ (import (SmfBuilder (960).track (track).bytes()).length, 4000);
}

TEST_F (MidiImport, RefusesFilesThatAreNotUsableSources)
{
    // An empty file fails the size check before any parsing, while the four bytes "MThd" fail as
    // structure.
    EXPECT_EQ (refusalOf ({}), "Source must be between 1 byte and 256 MiB.");
    EXPECT_EQ (refusalOf ({ 'M', 'T', 'h', 'd' }), "Only valid SMF Type 0 / Type 1 MIDI is supported.");

    const auto missing = folder.path().getChildFile ("gone.mid");
    const auto refusal = [] (const juce::File& file)
    { return test::failureText ([&] { importSource (file, 0.0, {}); }); };
    EXPECT_EQ (refusal (missing), "Source is missing. Relink or choose another file.");
    // A folder in place of a file is reported as missing, the same as a path that does not exist.
    EXPECT_EQ (refusal (folder.path()), "Source is missing. Relink or choose another file.");

    // 256 MiB and one byte, as a sparse file.
    const auto huge = folder.path().getChildFile ("huge.mid");
    huge.create();
    // 268435457 is 256 × 1048576 + 1; truncate extends the empty file without writing data.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 268435457), 0);
    EXPECT_EQ (refusal (huge), "Source must be between 1 byte and 256 MiB.");
}

// One refusal case: a label printed on failure, the file bytes, and the exact expected message.
struct StructureCase
{
    const char* what;
    Bytes bytes;
    const char* message;
};

class MidiStructure : public MidiImport, public ::testing::WithParamInterface<StructureCase>
{
};

TEST_P (MidiStructure, RefusesWithItsMessage)
{
    EXPECT_EQ (refusalOf (GetParam().bytes), GetParam().message) << GetParam().what;
}

// A shared one-note track that the cases below copy into their files.
const TrackBuilder aNote = TrackBuilder().note (0, 480, 1, 60, 100);

Bytes withTrailingBytes()
{
    auto bytes = SmfBuilder().track (aNote).bytes();
    // Three bytes after the last chunk are too few for another eight-byte chunk header.
    bytes.insert (bytes.end(), { 0, 0, 0 });
    return bytes;
}

Bytes truncatedChunk()
{
    auto bytes = SmfBuilder().track (aNote).bytes();
    // Dropping the final byte leaves the last chunk shorter than its declared length.
    bytes.pop_back();
    return bytes;
}

Bytes manyTracks (int count)
{
    SmfBuilder file;
    for (int i = 0; i < count; ++i)
        file.track (aNote);
    return file.bytes();
}

// Each case differs from a valid file in one way. A negative division marks SMPTE timing in the
// SMF header, and a division of zero gets the same refusal. A tempo needs three data bytes and a
// meter four, so the short cases give two and three. timeSignature takes the denominator as a
// power of two, so 6 means /64. A velocity-0 note-on acts as a note-off, so the last case has no
// note.
INSTANTIATE_TEST_SUITE_P (
    Table, MidiStructure,
    ::testing::Values (
        StructureCase { "text", { 'h', 'e', 'l', 'l', 'o' }, "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "type 2", SmfBuilder (960, 2).track (aNote).bytes(),
                        "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "type 0 with two tracks", SmfBuilder (960, 0).track (aNote).track (aNote).bytes(),
                        "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "fewer tracks than the header says", SmfBuilder().track (aNote).headerTrackCount (2).bytes(),
                        "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "truncated chunk", truncatedChunk(), "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "trailing bytes", withTrailingBytes(), "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "data byte with its top bit set",
                        SmfBuilder().track (TrackBuilder().raw (0, { 0x90, 0xc0, 100 }).noteOff (10, 1, 0x40)).bytes(),
                        "Only valid SMF Type 0 / Type 1 MIDI is supported." },
        StructureCase { "SMPTE division", SmfBuilder (-6136).track (aNote).bytes(),
                        "SMPTE MIDI time division needs explicit conversion; import PPQ MIDI." },
        StructureCase { "zero division", SmfBuilder (0).track (aNote).bytes(),
                        "SMPTE MIDI time division needs explicit conversion; import PPQ MIDI." },
        StructureCase { "129 tracks", manyTracks (129), "MIDI contains too many tracks." },
        StructureCase { "short tempo", SmfBuilder().track (TrackBuilder (aNote).meta (0, 0x51, { 7, 161 })).bytes(),
                        "Malformed MIDI tempo metadata." },
        StructureCase { "zero tempo", SmfBuilder().track (TrackBuilder (aNote).tempo (0, 0)).bytes(),
                        "Invalid zero MIDI tempo." },
        StructureCase { "short meter", SmfBuilder().track (TrackBuilder (aNote).meta (0, 0x58, { 4, 2, 24 })).bytes(),
                        "Malformed MIDI meter metadata." },
        StructureCase { "33/4", SmfBuilder().track (TrackBuilder (aNote).timeSignature (0, 33, 2)).bytes(),
                        "Invalid MIDI meter values." },
        StructureCase { "4/64", SmfBuilder().track (TrackBuilder (aNote).timeSignature (0, 4, 6)).bytes(),
                        "Invalid MIDI meter values." },
        StructureCase { "0/4", SmfBuilder().track (TrackBuilder (aNote).timeSignature (0, 0, 2)).bytes(),
                        "Invalid MIDI meter values." },
        StructureCase { "note without note-off", SmfBuilder().track (TrackBuilder().noteOn (0, 1, 60, 100)).bytes(),
                        "MIDI contains a note without a note-off." },
        StructureCase { "controllers only", SmfBuilder().track (TrackBuilder().controller (0, 1, 7, 100)).bytes(),
                        "MIDI has no playable notes." },
        StructureCase { "only a velocity-0 note-on",
                        SmfBuilder().track (TrackBuilder().noteOn (0, 1, 60, 0).noteOff (10, 1, 60)).bytes(),
                        "MIDI has no playable notes." }));

// build makes a file holding count items of one kind; accepted is the largest count that imports,
// and message is the refusal for one more.
struct LimitCase
{
    const char* what;
    Bytes (*build) (int count);
    int accepted;
    const char* message;
};

class MidiLimits : public MidiImport, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P (MidiLimits, AcceptTheLimitAndRefuseOneMore)
{
    const auto& c = GetParam();
    // Exactly the accepted count must import with no refusal text.
    EXPECT_EQ (refusalOf (c.build (c.accepted)), "") << c.what;
    EXPECT_EQ (refusalOf (c.build (c.accepted + 1)), c.message) << c.what;
}

Bytes notes (int count)
{
    TrackBuilder track;
    for (int i = 0; i < count; ++i)
        track.note (static_cast<std::uint32_t> (i * 10), static_cast<std::uint32_t> (i * 10 + 5), 1, 60, 100);
    return SmfBuilder().track (track).bytes();
}

Bytes metaEvents (int count)
{
    TrackBuilder track (aNote);
    for (int i = 0; i < count; ++i)
        (i % 2 == 0) ? track.tempo (static_cast<std::uint32_t> (i), 500000)
                     : track.timeSignature (static_cast<std::uint32_t> (i), 3, 2);
    return SmfBuilder().track (track).bytes();
}

Bytes controllers (int count)
{
    TrackBuilder track (aNote);
    for (int i = 0; i < count; ++i)
        track.controller (static_cast<std::uint32_t> (i), 1, 11, i % 128);
    return SmfBuilder().track (track).bytes();
}

Bytes bends (int count)
{
    TrackBuilder track (aNote);
    for (int i = 0; i < count; ++i)
        track.pitchBend (static_cast<std::uint32_t> (i), 1, i % 16384);
    return SmfBuilder().track (track).bytes();
}

// Events in one track, the end-of-track event included; the note lives in a
// second track.
Bytes trackEvents (int count)
{
    TrackBuilder busy;
    // count - 1 program changes plus the closing end-of-track event make exactly count events in
    // this track.
    for (int i = 0; i < count - 1; ++i)
        busy.raw (static_cast<std::uint32_t> (i), { 0xc0, static_cast<std::uint8_t> (i % 128) });
    return SmfBuilder().track (aNote).track (busy).bytes();
}

Bytes tracks (int count)
{
    return manyTracks (count);
}

INSTANTIATE_TEST_SUITE_P (
    Table, MidiLimits,
    ::testing::Values (LimitCase { "notes", notes, 8192, "Source note limit (8192) exceeded." },
                       LimitCase { "tempo and meter events", metaEvents, 4096,
                                   "MIDI tempo/meter metadata limit exceeded." },
                       LimitCase { "controllers", controllers, 32768, "MIDI control limit exceeded." },
                       LimitCase { "pitch bends", bends, 8192, "MIDI pitch-bend limit exceeded." },
                       LimitCase { "events per track", trackEvents, 65536, "MIDI event limit exceeded." },
                       LimitCase { "tracks", tracks, 128, "MIDI contains too many tracks." }));

TEST_F (MidiImport, DropsNotesThatPairingLeavesWithoutLength)
{
    // Two note-ons of one key at one tick: the first ends where the second
    // starts and never sounds; the second runs to the note-off.
    TrackBuilder doubled;
    // The second note-on at tick 0 ends the first at tick 0, leaving it with no length, so it is
    // dropped. The note at velocity 80 runs 0..960, and the note at key 62 follows.
    doubled.noteOn (0, 1, 60, 100).noteOn (0, 1, 60, 80).noteOff (960, 1, 60).note (960, 1920, 1, 62, 90);
    const auto source = import (SmfBuilder().track (doubled).bytes());
    ASSERT_EQ (source.notes.size(), 2u);
    EXPECT_EQ (source.notes[0].start, 0);
    EXPECT_EQ (source.notes[0].end, 960);
    EXPECT_EQ (source.notes[0].velocity, 80);
    EXPECT_EQ (source.notes[1].pitch, 62);

    // Division 3840: one file tick is a quarter of a timeline tick, so a note of
    // one file tick rounds to nothing.
    TrackBuilder tiny;
    tiny.note (0, 1, 1, 60, 100).note (3840, 7680, 1, 64, 100);
    // At division 3840 each timeline tick is four file ticks. The first note's span 0..1 becomes
    // 0..0.25, which rounds to zero length; the second note becomes 960..1920.
    const auto rescaled = import (SmfBuilder (3840).track (tiny).bytes());
    ASSERT_EQ (rescaled.notes.size(), 1u);
    EXPECT_EQ (rescaled.notes[0].pitch, 64);

    TrackBuilder onlyTiny;
    onlyTiny.note (0, 1, 1, 60, 100);
    EXPECT_EQ (refusalOf (SmfBuilder (3840).track (onlyTiny).bytes()), "MIDI has no playable notes.");
}

TEST_F (MidiImport, DropsNotesThatStartAndEndOnOneTick)
{
    // Drum hits written with no length, one key repeated: each note-off
    // follows its note-on at the same tick and ends nothing later.
    TrackBuilder hits;
    // The notes at 0 and 480 start and end on one tick and are dropped; only the note at 960..1440
    // survives from these.
    hits.note (0, 0, 10, 36, 120).note (480, 480, 10, 36, 110).note (960, 1440, 10, 38, 100);
    hits.noteOn (1920, 10, 42, 90).noteOn (1920, 10, 42, 0); // a velocity-0 note-on ends it too
    // A note that ends where the next of its key starts keeps its length.
    hits.note (2400, 2880, 1, 60, 80).note (2880, 3360, 1, 60, 70);

    const auto source = import (SmfBuilder().track (hits).bytes());
    std::vector<std::array<std::int64_t, 4>> kept; // start, end, pitch, velocity
    for (const auto& note : source.notes)
        kept.push_back ({ note.start, note.end, note.pitch, note.velocity });
    const std::vector<std::array<std::int64_t, 4>> expected { { 960, 1440, 38, 100 },
                                                              { 2400, 2880, 60, 80 },
                                                              { 2880, 3360, 60, 70 } };
    EXPECT_EQ (kept, expected);
    // The last note-off at 3360 sets the length, even though the dropped hits come earlier.
    EXPECT_EQ (source.length, 3360);

    TrackBuilder onlyHits;
    onlyHits.note (0, 0, 10, 36, 120).note (480, 480, 10, 36, 110);
    EXPECT_EQ (refusalOf (SmfBuilder().track (onlyHits).bytes()), "MIDI has no playable notes.");
}

TEST_F (MidiImport, ReadsRunningStatusAndVelocityZeroNoteOffs)
{
    TrackBuilder track;
    track.raw (0, { 0x91, 60, 100 }).raw (480, { 64, 90 }).raw (960, { 60, 0 }).raw (1440, { 64, 0 });
    const auto source = import (SmfBuilder (960).track (track).bytes());
    ASSERT_EQ (source.notes.size(), 2u);
    EXPECT_EQ (source.notes[0].end, 960);
    EXPECT_EQ (source.notes[1].start, 480);
    EXPECT_EQ (source.notes[1].end, 1440);
    EXPECT_EQ (source.notes[1].channel, 2);
}

TEST_F (MidiImport, SkipsChunksOfUnknownType)
{
    TrackBuilder second;
    second.note (960, 1920, 2, 67, 70);
    const auto plain = import (SmfBuilder().track (aNote).track (second).bytes());
    const auto withExtra =
        import (SmfBuilder().chunk ("XFIH", { 1, 2, 3, 4 }).track (aNote).chunk ("JUNK", {}).track (second).bytes(),
                0.0, "extra.mid");

    ASSERT_EQ (withExtra.notes.size(), plain.notes.size());
    for (std::size_t i = 0; i < plain.notes.size(); ++i)
    {
        EXPECT_EQ (withExtra.notes[i].start, plain.notes[i].start);
        EXPECT_EQ (withExtra.notes[i].pitch, plain.notes[i].pitch);
    }
    // The extra chunks change the file bytes, so the hash differs even though the notes match.
    EXPECT_NE (withExtra.hash, plain.hash);
}

TEST_F (MidiImport, DrumNotesCountForRhythmAndOverviewButNotPitch)
{
    TrackBuilder drums;
    // Channel 10 notes add nothing to the pitch weights but do mark onsets. From these asserts,
    // tick 1920 falls in onset cell 48.
    drums.note (0, 480, 10, 36, 127).note (1920, 2400, 10, 38, 127);
    const auto source = import (SmfBuilder().track (drums).bytes());
    ASSERT_EQ (source.notes.size(), 2u);
    for (const auto weight : source.pitches)
        EXPECT_EQ (weight, 0.0);
    EXPECT_FLOAT_EQ (source.onsets[0], 1.0f);
    EXPECT_FLOAT_EQ (source.onsets[48], 1.0f);
    EXPECT_FLOAT_EQ (source.waveform[0], 1.0f);
}

TEST_F (MidiImport, WeighsPitchesOnsetsAndTheOverview)
{
    TrackBuilder track;
    // Pitch class 0 for 960 ticks at velocity 127, pitch class 4 (E5) for 480 at 63.5.
    track.note (0, 960, 1, 60, 127).note (1920, 2400, 1, 76, 127).note (3840 + 40, 3840 + 520, 1, 76, 127);
    const auto source = import (SmfBuilder().track (track).bytes());

    EXPECT_DOUBLE_EQ (source.pitches[0], 960.0);
    EXPECT_DOUBLE_EQ (source.pitches[4], 960.0);
    EXPECT_FLOAT_EQ (source.onsets[0], 1.0f);
    EXPECT_FLOAT_EQ (source.onsets[48], 1.0f);
    // Onset cells are bar-relative: tick 3880 is 40 ticks into the bar that starts at 3840, giving
    // cell 1, just as tick 1920 gives cell 48.
    EXPECT_FLOAT_EQ (source.onsets[1], 1.0f) << "bar-relative cell of tick 3880";

    // Length 4360: the first note covers cells 0..56 (960 x 256 / 4360).
    EXPECT_EQ (source.length, 4360);
    const auto first = source.waveform[0];
    const auto tail = source.waveform[10];
    // Cells 0 and 10 both lie inside the first note's span, yet the test expects cell 10 to be
    // 0.65 of cell 0.
    EXPECT_FLOAT_EQ (tail / first, 0.65f);
    float peak = 0.0f;
    for (const auto cell : source.waveform)
        peak = std::max (peak, cell);
    // The overview is scaled so that its largest cell is exactly 1.
    EXPECT_FLOAT_EQ (peak, 1.0f);
}

TEST_F (MidiImport, KeepsControllersAndBendsInFileOrder)
{
    TrackBuilder track (aNote);
    // Division 480 doubles ticks: 480 becomes 960, 240 becomes 480 and 96 becomes 192. Controllers
    // go to controls and the bend goes to bends.
    track.controller (480, 2, 74, 33).pitchBend (240, 3, 12000).controller (96, 1, 1, 127);
    const auto source = import (SmfBuilder (480).track (track).bytes());
    ASSERT_EQ (source.controls.size(), 2u);
    // The controller at 192 is expected before the one at 960.
    EXPECT_EQ (source.controls[0].tick, 192);
    EXPECT_EQ (source.controls[0].controller, 1);
    EXPECT_EQ (source.controls[1].tick, 960);
    EXPECT_EQ (source.controls[1].channel, 2);
    EXPECT_EQ (source.controls[1].value, 33);
    ASSERT_EQ (source.bends.size(), 1u);
    EXPECT_EQ (source.bends[0].tick, 480);
    EXPECT_EQ (source.bends[0].value, 12000);
}

struct TempoCase
{
    const char* what;
    double hostBpm;
    double tempo;
    double confidence;
};

class MidiWithoutTempo : public MidiImport, public ::testing::WithParamInterface<TempoCase>
{
};

// Without tempo events, a host tempo below 20 BPM is ignored and 120 is used with confidence 1.
// From 20 BPM up, the host tempo is used with confidence 0.5.
TEST_P (MidiWithoutTempo, TakesTheHostTempoFromTwentyBpm)
{
    const auto& c = GetParam();
    const auto source = import (oneNote(), c.hostBpm);
    EXPECT_FALSE (source.hasTempoMeta);
    EXPECT_DOUBLE_EQ (source.tempo, c.tempo) << c.what;
    EXPECT_DOUBLE_EQ (source.tempoConfidence, c.confidence) << c.what;
    EXPECT_DOUBLE_EQ (source.hostTempo, c.hostBpm) << c.what;
    // The note spans 480 of 960 ticks per quarter, half a quarter; at 120 BPM that is 0.25 s.
    EXPECT_DOUBLE_EQ (source.durationSeconds, 480.0 * 60.0 / (c.tempo * 960.0)) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Table, MidiWithoutTempo,
                          ::testing::Values (TempoCase { "no host", 0.0, 120.0, 1.0 },
                                             TempoCase { "host too slow", 19.9, 120.0, 1.0 },
                                             TempoCase { "host at 20", 20.0, 20.0, 0.5 },
                                             TempoCase { "host at 128", 128.0, 128.0, 0.5 }));

TEST_F (MidiImport, TheLastTempoAtTickZeroSetsTheTempo)
{
    TrackBuilder conductor;
    // Both tempos sit at tick 0 and the later one wins: 666667 µs per quarter is about 90 BPM. The
    // host tempo is only recorded, and all three events stay in metadata.
    conductor.tempo (0, 428571).tempo (0, 666667).tempo (1920, 250000);
    const auto source = import (SmfBuilder().track (conductor).track (aNote).bytes(), 128.0);
    EXPECT_TRUE (source.hasTempoMeta);
    EXPECT_DOUBLE_EQ (source.tempoConfidence, 1.0);
    EXPECT_DOUBLE_EQ (source.tempo, 60.0 / 0.666667);
    EXPECT_DOUBLE_EQ (source.hostTempo, 128.0);
    ASSERT_EQ (source.metadata.size(), 3u);
}

TEST_F (MidiImport, ALaterFirstTempoKeeps120UntilItsTick)
{
    // 60 BPM from tick 1920; the note runs to tick 3840.
    TrackBuilder track;
    track.tempo (1920, 1000000).note (0, 3840, 1, 60, 100);
    const auto source = import (SmfBuilder().track (track).bytes());
    EXPECT_DOUBLE_EQ (source.tempo, 120.0);
    // At 120 BPM, ticks 0..1920 are two quarters, or 1 s; at 60 BPM, 1920..3840 are two quarters,
    // or 2 s.
    EXPECT_DOUBLE_EQ (source.durationSeconds, 1.0 + 2.0);

    // A tempo event after the end does not count.
    TrackBuilder lateTempo;
    lateTempo.note (0, 960, 1, 60, 100).tempo (1000, 250000);
    const auto late = import (SmfBuilder().track (lateTempo).bytes(), 0.0, "late.mid");
    // The tempo event at 1000 comes after the note ends at 960 but still sets the length; its
    // tempo covers nothing, so the duration stays at 120 BPM.
    EXPECT_EQ (late.length, 1000);
    EXPECT_DOUBLE_EQ (late.durationSeconds, 1000.0 * 60.0 / (120.0 * 960.0));
}

TEST_F (MidiImport, MergesTempoAndMeterEventsStablyByTick)
{
    TrackBuilder conductor;
    // At tick 0 the expected order is this track's tempo, then the second track's 7/8 meter. At
    // tick 960 it is this track's 3/4, then the second track's tempo. On equal ticks, track order
    // is kept.
    conductor.timeSignature (960, 3, 2).tempo (0, 500000);
    TrackBuilder second (aNote);
    second.tempo (960, 400000).timeSignature (0, 7, 3);
    const auto source = import (SmfBuilder().track (conductor).track (second).bytes());

    ASSERT_EQ (source.metadata.size(), 4u);
    EXPECT_TRUE (isTempoEvent (source.metadata[0].message));
    EXPECT_EQ (meterOf (source.metadata[1].message).numerator, 7);
    EXPECT_EQ (meterOf (source.metadata[2].message).numerator, 3) << "the first track's event at 960 first";
    EXPECT_TRUE (isTempoEvent (source.metadata[3].message));
    EXPECT_EQ (source.metadata[3].tick, 960);
}

TEST_F (MidiImport, ChoosesTheReaderByExtensionIgnoringCase)
{
    EXPECT_EQ (import (oneNote(), 0.0, "LOUD.MID").kind, "MIDI");
    EXPECT_EQ (import (oneNote(), 0.0, "take.Midi").kind, "MIDI");
    // The final extension is .bak, so the MIDI reader is not chosen and the audio refusal appears.
    EXPECT_EQ (refusalOf (oneNote(), "song.mid.bak"),
               "Unsupported or unreadable audio file. Supported formats: WAV, AIFF, FLAC, OGG, OPUS, MP3, M4A, AAC, "
               "WMA, MP4 and MIDI.");
}

TEST_F (MidiImport, HashesTheFileContent)
{
    const auto bytes = oneNote();
    const auto first = import (bytes, 0.0, "a.mid");
    const auto second = import (bytes, 0.0, "b.midi");
    EXPECT_EQ (first.hash.length(), 64);
    // The same bytes under different names and extensions give the same 64-character hash, equal
    // to contentHash of the raw bytes.
    EXPECT_EQ (first.hash, second.hash);
    EXPECT_EQ (first.hash, contentHash (bytes.data(), bytes.size()));
}

TEST_F (MidiImport, PollsCancellationAfterHashingAndBeforeEachTrack)
{
    const auto bytes = SmfBuilder().track (aNote).track (aNote).track (aNote).bytes();
    int polls = 0;
    // This callback only counts polls and never cancels.
    const CancelTest counting = [&polls]
    {
        ++polls;
        return false;
    };
    import (bytes, 0.0, "song.mid", counting);
    // Once while the file is read and hashed (a small file is one chunk),
    // after hashing, and before each of the tracks.
    EXPECT_EQ (polls, 5);

    // Cancelling at each of the five polls in turn must throw "Cancelled"; a case that completes
    // means a poll was skipped.
    for (int cancelAt = 1; cancelAt <= 5; ++cancelAt)
    {
        int calls = 0;
        const CancelTest cancelling = [&calls, cancelAt] { return ++calls == cancelAt; };
        try
        {
            import (bytes, 0.0, "song.mid", cancelling);
            ADD_FAILURE() << "not cancelled at poll " << cancelAt;
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ (error.what(), "Cancelled");
        }
    }
}
} // namespace
} // namespace quorelle
