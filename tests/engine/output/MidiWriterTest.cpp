/*
 * Tests buildMidiFile in memory and writeMidiFile on disk, using the small session from
 * threeRoleSession. The in-memory tests cover the number and names of tracks, the tempo and meter
 * events on the conductor track, the order of events that share a tick, and where each
 * end-of-track event falls. The on-disk tests work in a scratch folder. They check that files come
 * out byte-identical when equal events arrive in another order, that a file reads back through
 * JUCE, and which message each refused export throws. They also check that nothing is left behind
 * after a failure. Thrown failures are compared as text through test::failureText.
 */
#include "engine/output/MidiWriter.h"
#include "engine/support/SourceFile.h"
#include "engine/timeline/TempoMeter.h"
#include "support/ScratchFolder.h"

#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorelle
{
namespace
{
// Builds a session with a result, at 120 bpm in 3/4 and 7680 ticks long, with three roles in use.
// Role i gets two notes at pitch 48 + 12 * i on channel i + 1: one from tick 0 to 960 at velocity
// 100, and one from 960 to 1920 at velocity 90. For example, Support (i = 1) plays pitch 60 on
// channel 2, which the read-back test expects.
SessionState threeRoleSession()
{
    SessionState session;
    session.hasResult = true;
    session.analysis.bpm = 120.0;
    session.analysis.meterNumerator = 3;
    session.analysis.meterDenominator = 4;
    auto& composition = session.composition;
    composition.length = 7680;
    composition.voiceCount = 3;
    const char* names[] = { "Anchor", "Support", "Accent" };
    for (int i = 0; i < 3; ++i)
    {
        auto& role = composition.roles[static_cast<std::size_t> (i)];
        role.name = names[i];
        role.notes = { { 0, 960, 48 + 12 * i, 100, i + 1 }, { 960, 1920, 48 + 12 * i, 90, i + 1 } };
    }
    return session;
}

// Returns the text of the first track-name meta event in the track, or an empty string when there
// is none.
juce::String trackName (const juce::MidiMessageSequence& track)
{
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (const auto& m = track.getEventPointer (i)->message; m.isTrackNameEvent())
            return m.getTextFromTextMetaEvent();
    return {};
}

// The file as it reads back from its bytes, with note-offs as JUCE reports them.
juce::MidiFile readBack (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE (midi.readFrom (stream, false));
    return midi;
}

TEST (MidiWriter, WritesTheConductorAndOneNamedTrackPerRole)
{
    const auto session = threeRoleSession();
    // With allRoles, track 0 is the conductor and tracks 1 to 3 follow roles 0 to 2. Each is named
    // by its letter, " - ", and the role name.
    const auto all = buildMidiFile (session, allRoles);
    ASSERT_EQ (all.getNumTracks(), 4);
    EXPECT_EQ (all.getTimeFormat(), 960);
    EXPECT_EQ (trackName (*all.getTrack (1)), "A - Anchor");
    EXPECT_EQ (trackName (*all.getTrack (3)), "C - Accent");

    // A single role index exports the conductor plus that one role. Index 1 is Support, which is
    // lettered B.
    const auto second = buildMidiFile (session, 1);
    ASSERT_EQ (second.getNumTracks(), 2);
    EXPECT_EQ (trackName (*second.getTrack (1)), "B - Support");

    // With voiceCount 2, only roles 0 and 1 are in use, so the file has the conductor plus two
    // tracks.
    auto twoVoices = session;
    twoVoices.composition.voiceCount = 2;
    EXPECT_EQ (buildMidiFile (twoVoices, allRoles).getNumTracks(), 3) << "only roles in use";

    // Muting role 0 and soloing role 1 leaves role 0's exported track with the same event count,
    // so the export does not drop events for these flags.
    auto muted = session;
    muted.composition.roles[0].muted = true;
    muted.composition.roles[1].solo = true;
    EXPECT_EQ (buildMidiFile (muted, 0).getTrack (1)->getNumEvents(),
               buildMidiFile (session, 0).getTrack (1)->getNumEvents());
}

TEST (MidiWriter, FallsBackToTheAnalysisTempoAndMeterAtTickZero)
{
    auto session = threeRoleSession();
    // The map's first tempo is at 480 and its meter is at 960, so nothing in the map covers tick
    // 0. The bpm and meter from the analysis must be added there. The meter event's third argument
    // is a power-of-two exponent, so 3 means eighths (7/8). The tempo of 400000 microseconds per
    // quarter is 150 bpm.
    session.analysis.tempoMap = { makeTempoEvent (480, 400000), makeMeterEvent (960, 7, 3) };
    const auto conductor = *buildMidiFile (session, 0).getTrack (0);

    // Records each conductor event as its tick, a colon, and its raw bytes in hex, so the whole
    // track is compared in one expectation.
    std::vector<juce::String> seen;
    for (int i = 0; i < conductor.getNumEvents(); ++i)
    {
        const auto& m = conductor.getEventPointer (i)->message;
        seen.push_back (juce::String (m.getTimeStamp()) + ":" +
                        juce::String::toHexString (m.getRawData(), m.getRawDataSize()));
    }
    // Map events first, then the fallbacks at 0 (sorted into place), then the end.
    EXPECT_EQ (seen,
               (std::vector<juce::String> { "0:ff 51 03 07 a1 20", "0:ff 58 04 03 02 01 60", "480:ff 51 03 06 1a 80",
                                            "960:ff 58 04 07 03 18 08", "7680:ff 2f 00" }));

    // This map opens with a tempo of 600000 microseconds (100 bpm) and a 5/4 meter at tick 0, so
    // no fallback is added. The conductor holds just these two events and the end of track, which
    // makes three.
    session.analysis.tempoMap = { makeTempoEvent (0, 600000), makeMeterEvent (0, 5, 2) };
    session.analysis.bpm = 0.0; // unused: the map starts with its own tempo
    EXPECT_EQ (buildMidiFile (session, 0).getTrack (0)->getNumEvents(), 3);
}

TEST (MidiWriter, OrdersNoteOffsThenControllersThenNoteOnsAtOneTick)
{
    auto session = threeRoleSession();
    auto& role = session.composition.roles[0];
    // The notes are listed out of order. At tick 960 the pitch-60 note ends and restarts, and a
    // pitch-55 note starts. A controller 74 change also falls on 960.
    role.notes = { { 960, 1920, 60, 80, 1 }, { 0, 960, 60, 100, 1 }, { 960, 1200, 55, 70, 1 } };
    role.controls = { { 960, 1, 74, 64 }, { 0, 1, 1, 10 } };
    const auto track = *buildMidiFile (session, 0).getTrack (1);

    std::vector<juce::String> order;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        // Only the events at tick 960 matter here.
        if (m.getTimeStamp() != 960.0)
            continue;
        // isNoteOff (false) counts only true note-off messages, not note-ons with velocity 0. The
        // note endings therefore have to be written as real note-offs, or they would be labelled
        // "on" here.
        order.push_back (m.isNoteOff (false) ? "off " + juce::String (m.getNoteNumber())
                         : m.isController()  ? "cc " + juce::String (m.getControllerNumber())
                                             : "on " + juce::String (m.getNoteNumber()));
    }
    // The note-off for 60 comes before the new note-on for 60, so the note that restarts is not
    // ended by the old note's off. The controller sits between the offs and the ons. Note-ons
    // follow in rising pitch.
    EXPECT_EQ (order, (std::vector<juce::String> { "off 60", "cc 74", "on 55", "on 60" }));
}

TEST (MidiWriter, EndsEveryTrackAtTheLengthOrAfterItsLastEvent)
{
    auto session = threeRoleSession();
    // A controller at tick 9000 lies past the 7680-tick length, so role 2's track (file track 3)
    // has to end at 9000. Every other track, the conductor included, ends at 7680.
    session.composition.roles[2].controls = { { 9000, 3, 11, 0 } }; // past the length
    const auto file = buildMidiFile (session, allRoles);
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);
        const auto& last = track.getEventPointer (track.getNumEvents() - 1)->message;
        EXPECT_TRUE (last.isEndOfTrackMetaEvent()) << "track " << t;
        EXPECT_EQ (last.getTimeStamp(), t == 3 ? 9000.0 : 7680.0) << "track " << t;
    }
}

TEST (MidiWriter, GivesTheSameBytesWhateverTheOrderOfEqualEvents)
{
    const test::ScratchFolder folder;
    auto session = threeRoleSession();
    // The two notes match in start, pitch and end and differ only in velocity. The two controls
    // match in tick and controller number and differ in value. The swapped copy lists each pair
    // the other way round, and the file bytes must not depend on that order.
    session.composition.roles[0].notes = { { 0, 480, 60, 100, 1 }, { 0, 480, 60, 50, 1 } };
    session.composition.roles[0].controls = { { 0, 1, 1, 5 }, { 0, 1, 1, 9 } };
    auto swapped = session;
    std::swap (swapped.composition.roles[0].notes[0], swapped.composition.roles[0].notes[1]);
    std::swap (swapped.composition.roles[0].controls[0], swapped.composition.roles[0].controls[1]);

    const auto a = folder.path().getChildFile ("a.mid");
    const auto b = folder.path().getChildFile ("b.mid");
    writeMidiFile (session, a, allRoles);
    writeMidiFile (swapped, b, allRoles);
    // contentHash is the SHA-256 hex of each file's bytes, so equal hashes mean equal files.
    EXPECT_EQ (contentHash (a), contentHash (b));
}

TEST (MidiWriter, WritesAFileThatReadsBackWithEveryNote)
{
    const test::ScratchFolder folder;
    const auto session = threeRoleSession();
    const auto destination = folder.path().getChildFile ("Quorelle_All.mid");
    writeMidiFile (session, destination, allRoles);

    // Track 2 is Support. Each of its note-ons should be on channel 2 at pitch 60 and last 960
    // ticks. updateMatchedPairs links each note-on to its note-off so the length can be measured.
    const auto midi = readBack (destination);
    ASSERT_EQ (midi.getNumTracks(), 4);
    EXPECT_EQ (midi.getTimeFormat(), 960);
    auto track = *midi.getTrack (2);
    track.updateMatchedPairs();
    int notes = 0;
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (const auto* holder = track.getEventPointer (i); holder->message.isNoteOn())
        {
            EXPECT_EQ (holder->message.getChannel(), 2);
            EXPECT_EQ (holder->message.getNoteNumber(), 60);
            ASSERT_NE (holder->noteOffObject, nullptr);
            EXPECT_EQ (holder->noteOffObject->message.getTimeStamp() - holder->message.getTimeStamp(), 960.0);
            ++notes;
        }
    EXPECT_EQ (notes, 2);
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
}

TEST (MidiWriter, RefusesWithItsMessageAndKeepsTheOldDestination)
{
    const test::ScratchFolder folder;
    // The destination already holds the text "previous export". Every refusal below has to leave
    // that content in place.
    const auto destination = folder.write ("keep.mid", juce::String ("previous export"));
    const auto session = threeRoleSession();

    auto noResult = session;
    noResult.hasResult = false;
    auto badTempo = session;
    // A NaN bpm and a bpm of 300.5 both pass the role checks but are refused when the file is
    // serialized.
    badTempo.analysis.bpm = std::nan ("");
    auto fastTempo = session;
    fastTempo.analysis.bpm = 300.5;

    struct Case
    {
        const SessionState* state;
        int role;
        const char* message;
    };
    // Roles -2 and 3 fall outside the three roles and are refused with "Invalid export role.". A
    // session without a result is refused before any role is looked at.
    for (const auto& c : { Case { &noResult, allRoles, "Generate a composition before export." },
                           Case { &session, -2, "Invalid export role." }, Case { &session, 3, "Invalid export role." },
                           Case { &badTempo, allRoles, "MIDI serialization failed." },
                           Case { &fastTempo, 0, "MIDI serialization failed." } })
    {
        EXPECT_EQ (test::failureText ([&] { writeMidiFile (*c.state, destination, c.role); }), c.message);
        EXPECT_EQ (destination.loadFileAsString(), "previous export");
    }

    // A missing parent folder fails when the destination is written, with a message that differs
    // from the one for a failed replace.
    EXPECT_EQ (
        test::failureText ([&] { writeMidiFile (session, folder.path().getChildFile ("no/such/folder.mid"), 0); }),
        "Cannot write MIDI destination.");

    // A folder in the way cannot be replaced by a file.
    const auto folderInTheWay = folder.path().getChildFile ("taken.mid");
    // A directory stands at the destination path. The writer reports that it could not replace it,
    // and the directory survives.
    folderInTheWay.createDirectory();
    EXPECT_EQ (test::failureText ([&] { writeMidiFile (session, folderInTheWay, 0); }),
               "Could not replace the MIDI destination.");
    EXPECT_TRUE (folderInTheWay.isDirectory());
    // After all these failures, keep.mid is still the only file in the folder.
    EXPECT_EQ (folder.path().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
}
TEST (MidiWriter, LeavesNothingBehindWhenTheDestinationCannotTakeAFile)
{
    // Each of these fails for every user, root included: no permission is involved.
    const test::ScratchFolder folder;
    const auto session = threeRoleSession();
    const auto plainFile = folder.write ("notes.txt", juce::String ("keep me"));
    const auto fullFolder = folder.path().getChildFile ("full.mid");
    // The folder already holds notes.txt, the directory full.mid, and inside.txt within full.mid.
    fullFolder.createDirectory();
    fullFolder.getChildFile ("inside.txt").replaceWithText ("inside");

    struct Case
    {
        juce::File destination;
        const char* message;
    };
    // The three destinations are: under a missing folder, under a plain file, and a non-empty
    // directory. The first two cannot be created; the last cannot be replaced.
    for (const auto& c : { Case { folder.path().getChildFile ("missing/x.mid"), "Cannot write MIDI destination." },
                           Case { plainFile.getChildFile ("x.mid"), "Cannot write MIDI destination." },
                           Case { fullFolder, "Could not replace the MIDI destination." } })
    {
        EXPECT_EQ (test::failureText ([&] { writeMidiFile (session, c.destination, allRoles); }), c.message)
            << c.destination.getFullPathName();
        juce::Array<juce::File> left;
        folder.path().findChildFiles (left, juce::File::findFilesAndDirectories, true);
        // The recursive search finds notes.txt, full.mid and full.mid/inside.txt, which makes
        // three. Any fourth entry would be left over from the failed write.
        EXPECT_EQ (left.size(), 3) << "no temporary file left beside " << c.destination.getFullPathName();
        EXPECT_EQ (plainFile.loadFileAsString(), "keep me");
        EXPECT_EQ (fullFolder.getChildFile ("inside.txt").loadFileAsString(), "inside");
    }
}
} // namespace
} // namespace quorelle
