// MIDI files of composed results, read back by an independent reader: Python's
// mido (Debian's python3-mido, which imports only under /usr/bin/python3).

#include "engine/compose/CandidateSearch.h"
#include "engine/output/MidiWriter.h"
#include "support/ComposerFixtures.h"
#include "support/MidoReader.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quorelle
{
namespace
{
using test::readWithMido;

using Row = std::vector<juce::int64>;

// Turns one of the reader's JSON lists of lists into integer rows. A value that is not an array
// gives no rows, and an entry that is not an array gives an empty row, so a malformed shape shows
// up as a mismatch rather than a crash.
std::vector<Row> rowsOf (const juce::var& list)
{
    std::vector<Row> rows;
    if (const auto* array = list.getArray())
        for (const auto& entry : *array)
        {
            Row row;
            if (const auto* values = entry.getArray())
                for (const auto& value : *values)
                    row.push_back (static_cast<juce::int64> (value));
            rows.push_back (row);
        }
    return rows;
}

// Builds rows in the order start, end, pitch, velocity, channel. They are sorted, so the reader's
// rows must arrive in the same sorted order to compare equal.
std::vector<Row> noteRows (const std::vector<Note>& notes)
{
    std::vector<Row> rows;
    for (const auto& n : notes)
        rows.push_back ({ n.start, n.end, n.pitch, n.velocity, n.channel });
    std::sort (rows.begin(), rows.end());
    return rows;
}

// Builds controller rows in the order tick, channel, controller, value, sorted in the same way as
// the note rows.
std::vector<Row> controlRows (const std::vector<ControlEvent>& controls)
{
    std::vector<Row> rows;
    for (const auto& c : controls)
        rows.push_back ({ c.tick, c.channel, c.controller, c.value });
    std::sort (rows.begin(), rows.end());
    return rows;
}

// A session holding a three-role Generate result on the analysed MIDI loop,
// with all three controller lanes.
SessionState composedLoop()
{
    auto session = test::analysedMidiLoop();
    Intent intent;
    intent.voices = 3;
    // All three expression lanes are switched on so that every role carries controller events; the
    // first test asserts these are not empty.
    intent.expression = { true, true, true };
    session.composition = composeEnsemble (session, intent, Operation::Generate, {}, -1);
    session.hasResult = true;
    session.intent = intent;
    return session;
}

class MidiFileReadBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp stops gtest before the test body runs, so a missing reader
        // fails with this message instead of a JSON error.
        ASSERT_TRUE (test::midoPython().existsAsFile()) << "python3-mido is a build dependency (scripts/packages.txt)";
        ASSERT_TRUE (test::midoReaderScript().existsAsFile()) << test::midoReaderScript().getFullPathName();
    }

    // Each test gets its own scratch folder, which the fixture holds for the test's lifetime.
    test::ScratchFolder folder;
};

TEST_F (MidiFileReadBack, HoldsTheConductorAndEveryRoleAsComposed)
{
    auto session = composedLoop();
    // This reference is taken before the rename below; it is only used for the length, which the
    // rename leaves alone.
    const auto& composition = session.composition;
    // Multi-byte UTF-8 sequences in the role name check that the track name survives writing and
    // reading back byte for byte.
    session.composition.roles[1].name =
        juce::String::fromUTF8 ("Gegenstimme \xe2\x80\x93 \xc3\x9c\xc3\xa9\xe2\x99\xaa");
    const auto destination = folder.path().getChildFile ("Quorelle_All.mid");
    // allRoles writes the conductor track and then one track per role, which makes 4 tracks for
    // three roles.
    writeMidiFile (session, destination, allRoles);

    const auto file = readWithMido (destination);
    EXPECT_EQ (static_cast<int> (file["type"]), 1);
    EXPECT_EQ (static_cast<int> (file["ticksPerBeat"]), 960);
    const auto* tracks = file["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (tracks->size(), 4);

    // The loop's own map starts at tick 0, so there is nothing to fall back on.
    const auto& conductor = (*tracks)[0];
    // 500000 microseconds per quarter note is 120 BPM.
    EXPECT_EQ (rowsOf (conductor["tempos"]), (std::vector<Row> { { 0, 500000 } }));
    EXPECT_EQ (rowsOf (conductor["meters"]), (std::vector<Row> { { 0, 4, 4 } }));
    EXPECT_TRUE (rowsOf (conductor["notes"]).empty());

    // Track r + 1 holds role r, because track 0 is the conductor, and each name is the role's
    // letter followed by the role name.
    const char* letters[] = { "A - ", "B - ", "C - " };
    for (std::size_t r = 0; r < 3; ++r)
    {
        const auto& track = (*tracks)[static_cast<int> (r) + 1];
        const auto& role = session.composition.roles[r];
        ASSERT_FALSE (role.notes.empty());
        ASSERT_FALSE (role.controls.empty());
        EXPECT_EQ (track["name"].toString(), letters[r] + role.name) << "V" << r + 1;
        EXPECT_EQ (rowsOf (track["notes"]), noteRows (role.notes)) << "V" << r + 1;
        EXPECT_EQ (rowsOf (track["controls"]), controlRows (role.controls)) << "V" << r + 1;
        EXPECT_TRUE (rowsOf (track["tempos"]).empty());
    }
    for (const auto& track : *tracks)
    {
        // Every track, the conductor included, must end at the composition's length; anything the
        // reader cannot place in its named lists lands in others, which must stay empty.
        EXPECT_EQ (static_cast<juce::int64> (track["end"]), composition.length);
        EXPECT_EQ (track["others"].size(), 0) << juce::JSON::toString (track["others"]);
    }
}

TEST_F (MidiFileReadBack, FallsBackToTheAnalysisTempoAndMeterAtTickZero)
{
    auto session = composedLoop();
    session.analysis.bpm = 93.0; // 645161.29... microseconds, written truncated
    session.analysis.meterNumerator = 6;
    session.analysis.meterDenominator = 8;
    // Neither map event sits at tick 0, so tick 0 takes the analysis tempo and meter. The meter
    // denominator byte is a power of two, so the bytes 3 and 2 read back as 3/4.
    session.analysis.tempoMap = { makeTempoEvent (480, 400000), makeMeterEvent (960, 3, 2) };
    const auto destination = folder.path().getChildFile ("Quorelle_V2.mid");
    // Passing role index 1 writes the conductor and V2 only.
    writeMidiFile (session, destination, 1);

    const auto file = readWithMido (destination);
    const auto* tracks = file["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (tracks->size(), 2) << "the conductor and V2";
    const auto& conductor = (*tracks)[0];
    EXPECT_EQ (rowsOf (conductor["tempos"]), (std::vector<Row> { { 0, 645161 }, { 480, 400000 } }));
    EXPECT_EQ (rowsOf (conductor["meters"]), (std::vector<Row> { { 0, 6, 8 }, { 960, 3, 4 } }));
    EXPECT_EQ ((*tracks)[1]["name"].toString(), "B - " + session.composition.roles[1].name);
    EXPECT_EQ (rowsOf ((*tracks)[1]["notes"]), noteRows (session.composition.roles[1].notes));
    for (const auto& track : *tracks)
        EXPECT_EQ (static_cast<juce::int64> (track["end"]), session.composition.length);
}
} // namespace
} // namespace quorelle
