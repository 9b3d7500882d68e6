// What every Generate result keeps to, swept over logics, feels,
// architectures, voice counts and seeds on the real analyses of a MIDI loop
// and of an audio-only loop.

#include "engine/analysis/BarGrid.h"
#include "engine/compose/CandidateSearch.h"
#include "engine/compose/StepPlacer.h"
#include "support/ComposerFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quorelle
{
namespace
{
// Composes with every ensemble logic and rhythm feel on two analysed fixtures, a MIDI loop and an
// audio-only loop with an unconfirmed centre, and runs each case over three modes, one to three
// voices and seeds 1 to 5. For each role it checks that notes are sorted, start before they end,
// stay inside the analysis, keep to the pitch, velocity and channel bounds, and never overlap
// themselves. Audio-only results must also start on a 240 or 320 tick grid and use only the tonic
// and fifth. Each fixture is analysed once and copied per case before its seed is set.
enum class Fixture
{
    midiLoop,
    audioLoop
};

// Function-local statics build each fixture on first use and share it read-only across all cases,
// so callers must copy a session before changing it.
const SessionState& sessionOf (Fixture fixture)
{
    static const SessionState midi = test::analysedMidiLoop();
    static const SessionState audio = test::analysedAudioLoop (0.0f); // centre unconfirmed: open fifths
    return fixture == Fixture::midiLoop ? midi : audio;
}

struct SweepCase
{
    Fixture fixture;
    int logic;
    int feel;
};

// Builds a unique alphanumeric case name, as gtest requires; for example, the audio fixture with
// logic 2 and feel 1 becomes "AudioLogic2Feel1".
std::string describe (const ::testing::TestParamInfo<SweepCase>& info)
{
    std::ostringstream name;
    name << (info.param.fixture == Fixture::midiLoop ? "Midi" : "Audio") << "Logic" << info.param.logic << "Feel"
         << info.param.feel;
    return name.str();
}

// Builds the full product of cases: two fixtures times EnsembleLogic::count times
// RhythmFeel::count.
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (const auto fixture : { Fixture::midiLoop, Fixture::audioLoop })
        for (int logic = 0; logic < EnsembleLogic::count; ++logic)
            for (int feel = 0; feel < RhythmFeel::count; ++feel)
                cases.push_back ({ fixture, logic, feel });
    return cases;
}

class ComposeSweep : public ::testing::TestWithParam<SweepCase>
{
};

// Checks one role. A failed ASSERT here returns only from this helper, so the calling test goes on
// to check the remaining roles.
void expectSoundRole (const Composition& result, int role, const SessionState& session, const std::string& where)
{
    const auto& analysis = session.analysis;
    const auto& notes = result.roles[static_cast<std::size_t> (role)].notes;
    const int channel = result.plan.channels[static_cast<std::size_t> (role)];
    ASSERT_FALSE (notes.empty()) << where;
    EXPECT_LE (notes.size(), roleNoteLimit (result.voiceCount)) << where;
    EXPECT_TRUE (std::is_sorted (notes.begin(), notes.end(), noteBefore)) << where;

    // Stores the last end tick for each pitch. The notes are checked as sorted above, so a later
    // note of the same pitch must start at or after that end. A note starting exactly at the
    // previous end is allowed.
    std::map<int, std::int64_t> soundingUntil; // by pitch
    for (const auto& n : notes)
    {
        EXPECT_GE (n.start, 0) << where;
        EXPECT_LT (n.start, n.end) << where;
        EXPECT_LE (n.end, analysis.length) << where;
        EXPECT_GE (n.pitch, 28) << where;
        EXPECT_LE (n.pitch, 108) << where;
        EXPECT_GE (n.velocity, 24) << where;
        EXPECT_LE (n.velocity, 118) << where;
        EXPECT_EQ (n.channel, channel) << where;
        const auto sounding = soundingUntil.find (n.pitch);
        if (sounding != soundingUntil.end())
        {
            EXPECT_GE (n.start, sounding->second) << where << ": pitch " << n.pitch << " overlaps itself";
        }
        soundingUntil[n.pitch] = n.end;
    }
    // Control events, as well as notes, must sit on the role's channel.
    for (const auto& c : result.roles[static_cast<std::size_t> (role)].controls)
        EXPECT_EQ (c.channel, channel) << where;
}

TEST_P (ComposeSweep, KeepsEveryNoteSoundOnItsGridAndWithinItsLimits)
{
    const auto& c = GetParam();
    const auto& base = sessionOf (c.fixture);
    const auto& analysis = base.analysis;
    const bool triplet = c.feel == RhythmFeel::TripletHalftime;

    for (const int mode : { CreateMode::Arp, CreateMode::Pad, CreateMode::Line })
        for (int voices = 1; voices <= 3; ++voices)
            for (std::uint64_t seed = 1; seed <= 5; ++seed)
            {
                auto session = base;
                session.seed = seed;
                Intent intent;
                intent.mode = mode;
                intent.voices = voices;
                intent.ensembleLogic = c.logic;
                intent.rhythmFeel = c.feel;
                // The expression flags vary with the seed. Seed 1 sets none, seeds 2 and 4 set the
                // first, seed 3 sets the second, and seed 5 sets only the third.
                intent.expression = { seed % 2 == 0, seed % 3 == 0, seed == 5 };
                std::ostringstream where;
                where << "mode " << mode << ", " << voices << " voices, seed " << seed;

                // The request is used only to read role timing for the Layer check. The notes
                // themselves come from composeEnsemble.
                const auto request = prepareCompositionRequest (session, intent, Operation::Generate, -1);
                const auto result = composeEnsemble (session, intent, Operation::Generate, {}, -1);
                ASSERT_EQ (result.voiceCount, voices) << where.str();
                std::size_t total = 0;
                for (int role = 0; role < voices; ++role)
                {
                    const auto roleWhere = where.str() + ", V" + std::to_string (role + 1);
                    expectSoundRole (result, role, session, roleWhere);
                    total += result.roles[static_cast<std::size_t> (role)].notes.size();
                    if (c.logic == EnsembleLogic::Layer)
                    {
                        EXPECT_EQ (roleTiming (request, intent, role).offsetTicks, 0) << roleWhere;
                    }

                    // The grid and open-fifth checks apply only when the analysis is audio-only.
                    if (! analysis.audioOnly)
                        continue;
                    // The grid is 320 ticks under the triplet feel, or under FollowSource when the
                    // plan chose a 320 period, and 240 otherwise. It is measured from the note's
                    // own bar start: a note at 4320 in a bar starting at 3840 is 480 in, which
                    // passes on 240.
                    const std::int64_t grid =
                        triplet || (c.feel == RhythmFeel::FollowSource && result.plan.rhythmPeriod == 320) ? 320 : 240;
                    for (const auto& n : result.roles[static_cast<std::size_t> (role)].notes)
                    {
                        const auto& bar = analysis.bars[barIndexAt (analysis.bars, n.start)];
                        EXPECT_EQ ((n.start - bar.start) % grid, 0) << roleWhere << ": onset " << n.start;
                        // Adding 12 keeps the difference non-negative before the modulo. For
                        // example, pitch 62 (class 2) with tonic 7 gives (2 - 7 + 12) % 12 = 7, a
                        // fifth.
                        const int interval = ((n.pitch % 12) - analysis.tonic + 12) % 12;
                        EXPECT_TRUE (interval == 0 || interval == 7) << roleWhere << ": open fifths only";
                    }
                }
                EXPECT_LE (total, maxCandidateNotes) << where.str();
                // Roles beyond the requested voice count must stay empty.
                for (int role = voices; role < roleCount; ++role)
                    EXPECT_TRUE (result.roles[static_cast<std::size_t> (role)].notes.empty()) << where.str();
            }
}

INSTANTIATE_TEST_SUITE_P (Sweep, ComposeSweep, ::testing::ValuesIn (sweepCases()), describe);

TEST (ComposeSweep, DensityRaisesTheNotesPerBar)
{
    const auto& base = sessionOf (Fixture::midiLoop);
    std::vector<std::size_t> notesAt;
    // Note counts are summed over every feel and five seeds for each density, and the totals must
    // rise strictly from 0.1 to 0.5 to 0.9.
    for (const float density : { 0.1f, 0.5f, 0.9f })
    {
        std::size_t notes = 0;
        for (int feel = 0; feel < RhythmFeel::count; ++feel)
            for (std::uint64_t seed = 1; seed <= 5; ++seed)
            {
                auto session = base;
                session.seed = seed;
                Intent intent;
                intent.mode = CreateMode::Arp;
                intent.voices = 3;
                intent.rhythmFeel = feel;
                intent.density = density;
                const auto result = composeEnsemble (session, intent, Operation::Generate, {}, -1);
                for (const auto& role : result.roles)
                    notes += role.notes.size();
            }
        notesAt.push_back (notes);
    }
    EXPECT_LT (notesAt[0], notesAt[1]);
    EXPECT_LT (notesAt[1], notesAt[2]);
}

TEST (ComposeSweep, TheAudioFixtureIsAudioOnlyWithAnUnconfirmedCentre)
{
    // The premise of the sweep's audio cases.
    const auto& audio = sessionOf (Fixture::audioLoop).analysis;
    EXPECT_TRUE (audio.audioOnly);
    EXPECT_GE (audio.tonic, 0);
    EXPECT_LT (audio.tonicConfidence, 0.6);
    // The MIDI fixture must not be audio-only, or the sweep would hold it to the audio grid and
    // fifth checks too.
    EXPECT_FALSE (sessionOf (Fixture::midiLoop).analysis.audioOnly);
}
} // namespace
} // namespace quorelle
