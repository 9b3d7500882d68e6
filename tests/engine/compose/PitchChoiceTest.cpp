#include "engine/compose/PitchChoice.h"
#include "engine/compose/ScaleTables.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// Centre C, harmony entries that hold nothing, two roles in use.
struct Chooser
{
    SessionState session = test::sessionWith (TrackDnaBuilder().build());
    Composition composition;

    Chooser()
    {
        composition.voiceCount = 2;
        composition.plan.ensembleLogic = EnsembleLogic::Interlock;
    }

    int choose (int target, int role = 1, int previous = -1, int scale = Scale::Major, float tension = 0.45f,
                bool colour = false, bool openFifths = false, std::int64_t start = 1000, std::int64_t end = 1100) const
    {
        return choosePitch (target, start, end, role, composition, session, previous, openFifths, scale, tension,
                            colour);
    }
};

TEST (PitchChoice, GivesTiesToTheLowestPitch)
{
    const Chooser chooser;
    EXPECT_EQ (chooser.choose (61), 60); // C and D are both a semitone from C#
    EXPECT_EQ (chooser.choose (63), 62);
}

TEST (PitchChoice, FavoursConsonancesAtLowTension)
{
    const Chooser chooser;
    EXPECT_EQ (chooser.choose (63, 1, -1, Scale::Major, 0.1f), 64); // the third gains 0.14, the second does not
}

TEST (PitchChoice, ColoursWithUpperTonesAtHighTension)
{
    const Chooser chooser;
    EXPECT_EQ (chooser.choose (60, 2, -1, Scale::Major, 1.0f, false), 60);
    EXPECT_EQ (chooser.choose (60, 2, -1, Scale::Major, 1.0f, true), 59); // the seventh beats the tonic
    EXPECT_EQ (chooser.choose (61, 2, -1, Scale::Major, 1.0f, true), 62);
    EXPECT_EQ (chooser.choose (61, 2, -1, Scale::Major, 0.25f, true), 60); // colour needs tension above 0.25
}

TEST (PitchChoice, StepsAroundCollisionsWithSourcesButNotDrums)
{
    Chooser chooser;
    chooser.session.sources = { test::rawSource ({ note (0, 3840, 61) }) };
    EXPECT_EQ (chooser.choose (62), 64); // C and D would rub against the held C#

    chooser.session.sources = { test::rawSource ({ note (0, 3840, 61, 100, 10) }) };
    EXPECT_EQ (chooser.choose (62), 62);
}

TEST (PitchChoice, CounterpointAvoidsUnisonsWithTheAnchor)
{
    Chooser chooser; // V1 rises from 48 to 50 and has stopped before the probe
    chooser.composition.roles[0].notes = { note (0, 400, 48), note (500, 900, 50) };
    EXPECT_EQ (chooser.choose (62), 62);
    chooser.composition.plan.ensembleLogic = EnsembleLogic::Counterpoint;
    EXPECT_EQ (chooser.choose (62), 59); // the octave costs 0.4; B and F gain as a sixth and a third

    chooser.composition.roles[0].notes = { note (500, 900, 50) }; // one note: no anchor
    EXPECT_EQ (chooser.choose (62), 62);
}

TEST (PitchChoice, CounterpointAvoidsParallelFifths)
{
    Chooser chooser;
    chooser.composition.roles[0].notes = { note (0, 400, 48), note (500, 900, 50) };
    chooser.session.analysis = TrackDnaBuilder().chordEverywhere ({ 9 }).build();
    EXPECT_EQ (chooser.choose (69, 1, 57), 69); // A again, a fifth above the anchor as before
    chooser.composition.plan.ensembleLogic = EnsembleLogic::Counterpoint;
    EXPECT_EQ (chooser.choose (69, 1, 57), 71);
}

TEST (PitchChoice, AnchorsOnlyRolesAboveV1)
{
    Chooser chooser;
    chooser.composition.plan.ensembleLogic = EnsembleLogic::Counterpoint;
    chooser.composition.roles[0].notes = { note (0, 400, 48), note (500, 900, 50) };
    chooser.composition.roles[1].notes = { note (0, 400, 70), note (1200, 1300, 73) };
    EXPECT_EQ (chooser.choose (62, 0), 62);
    // V1 notes starting at or after the probe are no anchor
    EXPECT_EQ (chooser.choose (62, 1, -1, Scale::Major, 0.45f, false, false, 0, 100), 62);
    EXPECT_EQ (chooser.choose (62, 1, -1, Scale::Major, 0.45f, false, false, 400, 450), 64); // a third above 48
}

TEST (PitchChoice, KeepsToTheHarmonyWithoutAScale)
{
    Chooser chooser;
    chooser.session.analysis = TrackDnaBuilder().chordEverywhere ({ 2 }).build();
    chooser.session.analysis.harmony[0].chroma[2] = 0.05f;
    chooser.session.analysis.harmony[0].chroma[4] = 0.03f;
    EXPECT_EQ (chooser.choose (64, 1, -1, Scale::Auto, 0.45f, false, false, 0, 100), 62);
    chooser.session.analysis.harmony[0].chroma[2] = 0.03f; // neither D nor E: only tonic and fifth remain
    EXPECT_EQ (chooser.choose (64, 1, -1, Scale::Auto, 0.45f, false, false, 0, 100), 67);

    Chooser withoutHarmony; // the merged weights decide instead
    withoutHarmony.session.analysis = TrackDnaBuilder().withoutHarmony().build();
    withoutHarmony.session.analysis.pitchClassWeights[4] = 0.5;
    EXPECT_EQ (withoutHarmony.choose (64, 1, -1, Scale::Auto), 64);
    withoutHarmony.session.analysis.pitchClassWeights[4] = 0.0;
    EXPECT_EQ (withoutHarmony.choose (64, 1, -1, Scale::Auto), 67);
}

TEST (PitchChoice, HoldsOpenFifthsToTonicAndFifth)
{
    Chooser chooser;
    chooser.session.analysis = TrackDnaBuilder().chordEverywhere ({ 4 }).build();
    chooser.composition.plan.effectiveScale = Scale::Major; // open fifths override the plan's scale
    EXPECT_EQ (chooser.choose (64, 1, -1, Scale::Auto, 0.45f, false, true), 67);
    EXPECT_EQ (chooser.choose (64, 1, -1, Scale::Auto, 0.45f, false, false), 64);
}

TEST (PitchChoice, ReturnsTheTargetWhenNothingQualifies)
{
    Chooser chooser;
    chooser.session.analysis.tonic = 1;
    // only 108 is in reach, and C is neither C#'s tonic nor fifth
    EXPECT_EQ (chooser.choose (120, 1, -1, Scale::OpenFifths), 120);
    EXPECT_EQ (chooser.choose (-5), 0); // no pitch in reach: the target, held to a MIDI pitch
    EXPECT_EQ (chooser.choose (130), 127);
    EXPECT_EQ (Chooser().choose (20, 1, -1, Scale::Major), 28); // reach starts at 28
}

TEST (PitchChoice, NeverLeavesAForcedScale)
{
    std::mt19937_64 random (7);
    for (int scale = Scale::Major; scale <= Scale::OpenFifths; ++scale)
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            Chooser chooser;
            chooser.session.analysis = TrackDnaBuilder().tonic (tonic, 0.9).chordEverywhere ({ 1, 6, 11 }).build();
            std::vector<Note> anchor, others;
            for (int i = 0; i < 40; ++i)
            {
                anchor.push_back (note (i * 480, i * 480 + 700, 36 + static_cast<int> (random() % 60)));
                others.push_back (note (i * 480 + 120, i * 480 + 900, 36 + static_cast<int> (random() % 60)));
            }
            chooser.composition.roles[0].notes = anchor;
            chooser.session.sources = { test::rawSource (others) };
            chooser.composition.plan.ensembleLogic = scale % 4;
            for (int probe = 0; probe < 20; ++probe)
            {
                const int target = 30 + static_cast<int> (random() % 73);
                const auto start = static_cast<std::int64_t> (random() % 19000);
                const int previous = random() % 3 == 0 ? -1 : 30 + static_cast<int> (random() % 73);
                const float tension = static_cast<float> (random() % 101) / 100.0f;
                const int pitch =
                    choosePitch (target, start, start + 480, 1 + probe % 2, chooser.composition, chooser.session,
                                 previous, probe % 2 == 0, scale, tension, probe % 3 == 0);
                EXPECT_TRUE (isScaleTone (((pitch % 12) - tonic + 12) % 12, scale))
                    << "scale " << scale << " tonic " << tonic << " pitch " << pitch;
                EXPECT_LE (std::abs (pitch - target), 12);
            }
        }
}

TEST (PitchChoice, AgreesWithAndWithoutAPrebuiltIndex)
{
    Chooser chooser;
    chooser.composition.roles[0].notes = { note (0, 2000, 61), note (900, 1500, 66), note (1000, 1200, 63) };
    chooser.session.sources = { test::rawSource ({ note (0, 5000, 65), note (800, 1300, 70) }, 100) };
    const CollisionIndex index (chooser.composition, chooser.session);
    for (int target = 40; target < 90; ++target)
        EXPECT_EQ (
            choosePitch (target, 1000, 1100, 1, chooser.composition, chooser.session, 60, false, 0, 0.3f, true, index),
            chooser.choose (target, 1, 60, 0, 0.3f, true));
}
} // namespace
} // namespace quorelle
