/*
 * Tests measureComposition, which scores a Composition against a session and returns one value per
 * Measure index. Each test builds a session from TrackDnaBuilder via sessionWith, fills role note
 * lists, then reads single entries of the result. The hand-built and edge cases pin exact values.
 * The randomized case checks collision and interlock against the reference sums in
 * support/PlainScans.h and checks that every measure stays in range.
 */
#include "engine/compose/CompositionMeasures.h"
#include "support/PlainScans.h"
#include "support/TrackDnaFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace quorelle
{
namespace
{
using test::note;
using test::TrackDnaBuilder;

// Builds a two-voice composition in Major with Interlock logic, moving the given notes into V1 and
// V2. Several expectations below, such as source fit and step resolution, depend on the Major
// scale set here.
Composition twoRoles (std::vector<Note> v1, std::vector<Note> v2)
{
    Composition composition;
    composition.voiceCount = 2;
    composition.plan.effectiveScale = Scale::Major;
    composition.plan.ensembleLogic = EnsembleLogic::Interlock;
    composition.roles[0].notes = std::move (v1);
    composition.roles[1].notes = std::move (v2);
    return composition;
}

// Five notes sound across the two roles, so the per-note measures are written as sums over 5. The
// fractions are traced by hand from the notes, the raised onset cell and the Major scale.
TEST (CompositionMeasures, MeasureAHandBuiltDuetExactly)
{
    auto session = test::sessionWith (TrackDnaBuilder().withoutHarmony().build());
    // Raises the first onset cell of bar 0 to 0.5. The collision and onset-avoidance expectations
    // rely on this nonzero onset at tick 0.
    session.analysis.bars[0].onsetGrid[0] = 0.5f;
    const auto composition = twoRoles ({ note (0, 480, 60), note (480, 960, 64), note (960, 1440, 79) },
                                       { note (0, 480, 72), note (600, 900, 62) });
    const auto m = measureComposition (composition, session);
    EXPECT_DOUBLE_EQ (m[Measure::collision], 0.68 / 5);      // the two notes at tick 0 clash their onsets
    EXPECT_DOUBLE_EQ (m[Measure::onsetAvoidance], 4.0 / 5);  // two notes start on an onset of 0.5
    EXPECT_DOUBLE_EQ (m[Measure::duplicateRate], 1.0 / 5);   // C at tick 0 twice, an octave apart
    EXPECT_DOUBLE_EQ (m[Measure::sourceFit], 4.3 / 5);       // C, G, C fit 1; E and D 0.65
    EXPECT_DOUBLE_EQ (m[Measure::leapContainment], 2.0 / 5); // the leap of 15 is not contained
    EXPECT_DOUBLE_EQ (m[Measure::stepResolution], 3.0 / 5);  // only tonic and fifth resolve here
    EXPECT_DOUBLE_EQ (m[Measure::uniqueness], (1.0 + 0.5) / 2);
    EXPECT_DOUBLE_EQ (m[Measure::interlock], 0.5); // V2's note at 600 is clear of V1's onsets
    EXPECT_DOUBLE_EQ (m[Measure::voiceLeading], (1.0 + 0.15 + 0.15) / 3);
}

// With a voice count of 0 no role is measured, even one that holds notes. Every measure then
// reports 0, except interlock and voice leading, which report 1.0 when there is nothing to
// compare.
TEST (CompositionMeasures, NoRolesMeasureZeroButInterlockAndVoiceLeading)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    Composition composition;
    composition.voiceCount = 0;
    composition.roles[0].notes = { note (0, 480, 61) }; // beyond the voice count: ignored
    const auto m = measureComposition (composition, session);
    for (int i = 0; i < measureCount; ++i)
        EXPECT_EQ (m[static_cast<std::size_t> (i)], i == Measure::interlock || i == Measure::voiceLeading ? 1.0 : 0.0)
            << i;
}

// A single note in role 0 under the composition's default voice count. With no second note,
// nothing can clash, duplicate or step.
TEST (CompositionMeasures, OneNoteIsUniqueAndUnopposed)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    Composition composition;
    composition.roles[0].notes = { note (0, 480, 60) };
    const auto m = measureComposition (composition, session);
    EXPECT_EQ (m[Measure::voiceLeading], 1.0);
    EXPECT_EQ (m[Measure::interlock], 1.0);
    EXPECT_EQ (m[Measure::uniqueness], 1.0);
    EXPECT_EQ (m[Measure::duplicateRate], 0.0);
    EXPECT_EQ (m[Measure::leapContainment], 0.0); // a first note makes no step
    EXPECT_EQ (m[Measure::stepResolution], 1.0);
}

// The two pitches lie two octaves apart in different roles and still count as one duplicate pair.
// Of two notes, one is a duplicate, so both the duplicate rate and uniqueness come to 0.5.
TEST (CompositionMeasures, CountDuplicatesAcrossRolesAndOctaves)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    // 0 and 119 share a slot; 120 starts the next one
    const auto same = twoRoles ({ note (0, 480, 48) }, { note (119, 480, 72) });
    // measureComposition is called once per expectation, so each call recomputes from the same
    // inputs.
    EXPECT_DOUBLE_EQ (measureComposition (same, session)[Measure::duplicateRate], 0.5);
    EXPECT_DOUBLE_EQ (measureComposition (same, session)[Measure::uniqueness], 0.5);
    const auto next = twoRoles ({ note (0, 480, 48) }, { note (120, 480, 72) });
    EXPECT_DOUBLE_EQ (measureComposition (next, session)[Measure::duplicateRate], 0.0);
}

// V2's single note starts at 1000. A V1 onset from 911 to 1089 counts as a clash and gives
// interlock 0, while onsets exactly 90 ticks away leave it at 1. Only onsets matter: a V1 note
// held from 0 across 1000 does not clash.
TEST (CompositionMeasures, InterlockLooksForV1OnsetsWithin89Ticks)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    struct InterlockCase
    {
        std::vector<Note> v1;
        double expected;
    };
    const InterlockCase cases[] = {
        { { note (910, 1000, 40) }, 1.0 },                        // 90 before
        { { note (1090, 1200, 40) }, 1.0 },                       // 90 after
        { { note (910, 1000, 40), note (1090, 1200, 40) }, 1.0 }, // neither stops the scan
        { { note (911, 1000, 40) }, 0.0 },
        { { note (1089, 1200, 40) }, 0.0 },
        { { note (0, 100, 40), note (910, 960, 40), note (1001, 1100, 40) }, 0.0 },
        { { note (0, 5000, 40), note (1091, 1200, 40), note (1092, 1200, 41) }, 1.0 }, // a held V1 note
        { {}, 1.0 },                                                                   // nothing to consider
    };
    // Each case pairs its V1 notes with the same V2 note, so interlock is decided by V1's onsets
    // alone.
    for (std::size_t c = 0; c < std::size (cases); ++c)
        EXPECT_EQ (measureComposition (twoRoles (cases[c].v1, { note (1000, 1100, 64) }), session)[Measure::interlock],
                   cases[c].expected)
            << "case " << c;
}

// With harmony present, the tonic and fifth score 0.85 here whatever their chroma. E takes its
// chroma weight of 0.9, D scores 0.55, off-scale C# takes its chroma of 0.2, and F#, with no
// weight, scores 0.
TEST (CompositionMeasures, FitTheHarmonyOrTheScale)
{
    auto session = test::sessionWith (TrackDnaBuilder().build());
    // Chroma weights are floats, so expectations built from them are written as
    // static_cast<double>(0.9f) to compare exactly.
    session.analysis.harmony[0].chroma[0] = 0.3f;
    session.analysis.harmony[0].chroma[4] = 0.9f;
    session.analysis.harmony[0].chroma[1] = 0.2f;
    Composition composition;
    composition.plan.effectiveScale = Scale::Major;
    const std::pair<int, double> withHarmony[] = {
        { 60, 0.85 },
        { 67, 0.85 },
        { 64, static_cast<double> (0.9f) },
        { 62, 0.55 },
        { 61, static_cast<double> (0.2f) },
        { 66, 0.0 },
    };
    for (const auto& [pitch, fit] : withHarmony)
    {
        composition.roles[0].notes = { note (0, 480, pitch) };
        EXPECT_DOUBLE_EQ (measureComposition (composition, session)[Measure::sourceFit], fit) << pitch;
    }

    // With harmony cleared, fit falls back to the scale alone. The tonic and fifth (C and G) score
    // 1, another scale note (E) scores 0.65, and an off-scale note (C#) scores 0.
    session.analysis.harmony.clear();
    const std::pair<int, double> withoutHarmony[] = { { 60, 1.0 }, { 55, 1.0 }, { 64, 0.65 }, { 61, 0.0 } };
    for (const auto& [pitch, fit] : withoutHarmony)
    {
        composition.roles[0].notes = { note (0, 480, pitch) };
        EXPECT_DOUBLE_EQ (measureComposition (composition, session)[Measure::sourceFit], fit) << pitch;
    }

    composition.plan.effectiveScale = Scale::Auto; // no scale: only tonic and fifth fit
    composition.roles[0].notes = { note (0, 480, 64) };
    EXPECT_EQ (measureComposition (composition, session)[Measure::sourceFit], 0.0);
}

// Four notes, each scored on its move into the next note: a whole-step up scores 0.8, a leap
// scores 0 and the last note scores 0. That gives 1.6 over 4.
TEST (CompositionMeasures, ResolveStepwiseIntoTheNextNote)
{
    const auto session = test::sessionWith (TrackDnaBuilder().build());
    Composition composition;
    composition.roles[0].notes = { note (0, 480, 62), note (480, 960, 64), note (960, 1440, 69),
                                   note (1440, 1900, 71) };
    // D steps to E (0.8), E leaps (0), A steps to B (0.8), B is last (0)
    EXPECT_DOUBLE_EQ (measureComposition (composition, session)[Measure::stepResolution], 1.6 / 4);
}

// Random three-role compositions against sources with long held notes: the
// indexed scans give the plain scans' sums bit for bit, and every measure stays
// in its range.
TEST (CompositionMeasures, AgreeWithThePlainScansAndStayInRange)
{
    // A fixed seed makes the thirty fixtures the same on every run.
    std::mt19937_64 random (31337);
    for (int fixture = 0; fixture < 30; ++fixture)
    {
        auto dna = TrackDnaBuilder().bars (64).build();
        for (auto& bar : dna.bars)
            for (auto& cell : bar.onsetGrid)
                cell = static_cast<float> (random() % 1001) / 1000.0f;
        for (auto& harmony : dna.harmony)
            for (auto& weight : harmony.chroma)
                weight = static_cast<float> (random() % 1001) / 1000.0f;
        const auto session =
            test::sessionWith (dna, { test::rawSource (test::randomNotes (random, 500, dna.length, 5, false), 480) });

        Composition composition;
        // The voice count cycles through 1 to 3 while all three roles are always filled. Roles
        // beyond the count therefore hold notes that the measure must ignore.
        composition.voiceCount = 1 + fixture % 3;
        composition.plan.ensembleLogic = fixture % 4;
        composition.plan.effectiveScale = fixture % 10;
        composition.plan.tension = static_cast<float> (fixture) / 30.0f;
        for (std::size_t r = 0; r < 3; ++r)
            composition.roles[r].notes = test::randomNotes (random, 200, dna.length, static_cast<int> (r) + 1, false);

        // Reference sums from the plain scans. Collision averages over every note of every used
        // role. Interlock counts only notes of roles after the first, each checked against role
        // 0's notes.
        double collision = 0.0;
        std::size_t considered = 0, interlocked = 0, total = 0;
        for (int r = 0; r < composition.voiceCount; ++r)
            for (const auto& n : composition.roles[static_cast<std::size_t> (r)].notes)
            {
                ++total;
                collision += test::plainCollisionScore (n, composition, r, session, composition.plan.tension);
                if (r > 0)
                {
                    ++considered;
                    interlocked += test::plainInterlocked (n, composition.roles[0].notes) ? 1 : 0;
                }
            }

        const auto m = measureComposition (composition, session);
        // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, because the indexed scans must reproduce the
        // plain sums exactly and not just closely.
        EXPECT_EQ (m[Measure::collision], collision / static_cast<double> (total)) << fixture;
        // With a single voice nothing is considered, and interlock is expected to be 1.0, matching
        // the no-roles case.
        EXPECT_EQ (m[Measure::interlock],
                   considered == 0 ? 1.0 : static_cast<double> (interlocked) / static_cast<double> (considered))
            << fixture;

        EXPECT_GE (m[Measure::collision], 0.0);
        EXPECT_LE (m[Measure::onsetAvoidance], 1.0);
        EXPECT_GE (m[Measure::onsetAvoidance], 0.0);
        for (const int unit : { Measure::duplicateRate, Measure::sourceFit, Measure::leapContainment,
                                Measure::stepResolution, Measure::uniqueness, Measure::interlock })
        {
            EXPECT_GE (m[static_cast<std::size_t> (unit)], 0.0) << unit;
            EXPECT_LE (m[static_cast<std::size_t> (unit)], 1.0) << unit;
        }
        // Voice leading is bounded below by 0.15, the smallest term seen in the hand-built duet,
        // rather than by 0.
        EXPECT_GE (m[Measure::voiceLeading], 0.15);
        EXPECT_LE (m[Measure::voiceLeading], 1.0);
    }
}
} // namespace
} // namespace quorelle
