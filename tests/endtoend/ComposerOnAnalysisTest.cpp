// The composer's foundations on a real analysis of a 16-bar MIDI loop rather
// than on hand-made records.

#include "engine/compose/CollisionScore.h"
#include "engine/compose/CompositionId.h"
#include "engine/compose/CompositionMeasures.h"
#include "engine/compose/CompositionRequest.h"
#include "engine/compose/NoteCleanup.h"
#include "engine/compose/PitchChoice.h"
#include "engine/compose/ScaleTables.h"
#include "engine/analysis/TrackDnaAnalysis.h"
#include "support/SourceFixtures.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
SessionState analysedLoop()
{
    SessionState session;
    session.sources = { test::sixteenBarLoop() };
    session.analysis = analyseTrackDna (session.sources, 0.0, -1);
    return session;
}

TEST (ComposerOnAnalysis, PlansEveryFamilyFeelLogicAndMood)
{
    const auto session = analysedLoop();
    const auto& dna = session.analysis;
    // The scale check in the second test reads every pitch relative to this tonic, so a negative
    // tonic has to stop the test here.
    ASSERT_GE (dna.tonic, 0);
    // Sixteen bars of 3840 ticks, which is 4/4 at 960 ticks per beat, giving 61440 ticks.
    ASSERT_EQ (dna.length, 16 * 3840);
    // Five seeds crossed with every feel, logic and mood; each combination is planned on its own
    // copy of the session.
    for (std::uint64_t seed = 1; seed <= 5; ++seed)
        for (int feel = 0; feel < RhythmFeel::count; ++feel)
            for (int logic = 0; logic < EnsembleLogic::count; ++logic)
                for (int mood = 0; mood < MoodProfile::count; ++mood)
                {
                    // A fresh copy per combination keeps one combination's seed from carrying into
                    // the next.
                    auto copy = session;
                    copy.seed = seed;
                    Intent intent;
                    intent.voices = 3;
                    intent.rhythmFeel = feel;
                    intent.ensembleLogic = logic;
                    intent.mood = mood;
                    const auto request = prepareCompositionRequest (copy, intent, Operation::Generate, -1);
                    const auto& plan = request.plan;
                    // The family comes from the seed alone: seed 1 gives family 0 and seed 5 gives
                    // family 4, so the five seeds cover families 0 to 4 once each.
                    ASSERT_EQ (request.family, static_cast<int> ((seed - 1) % 5));
                    ASSERT_GE (plan.phrases.size(), 2u);
                    EXPECT_EQ (plan.phrases.front(), 0);
                    EXPECT_EQ (plan.phrases.back(), dna.length);
                    // Starting at 1 checks each pair of neighbouring boundaries: the boundaries
                    // strictly rise, and tension point j-1 falls inside the half-open phrase from
                    // phrases[j-1] up to phrases[j].
                    for (std::size_t j = 1; j < plan.phrases.size(); ++j)
                    {
                        EXPECT_LT (plan.phrases[j - 1], plan.phrases[j]);
                        EXPECT_GE (plan.tensions[j - 1], plan.phrases[j - 1]);
                        EXPECT_LT (plan.tensions[j - 1], plan.phrases[j]);
                    }
                    EXPECT_EQ (plan.tensions.size(), plan.phrases.size() - 1);
                    EXPECT_GE (plan.registerBase, 36);
                    EXPECT_LE (plan.registerBase, 66);
                    EXPECT_GE (plan.rhythmPeriod, 160);
                    // Eight motif steps are pitch classes 0 to 11, and the rhythm steps are evenly
                    // spaced multiples of the period; with a period of 240 they fall at 0, 240,
                    // ..., 1680.
                    for (std::size_t k = 0; k < 8; ++k)
                    {
                        EXPECT_GE (plan.motif[k], 0);
                        EXPECT_LE (plan.motif[k], 11);
                        EXPECT_EQ (plan.rhythm[k], static_cast<std::int64_t> (k) * plan.rhythmPeriod);
                    }
                    EXPECT_GE (plan.effectiveMode, 1);
                    EXPECT_LE (plan.effectiveMode, 3);
                    EXPECT_TRUE (plan.rationale.isNotEmpty());
                }
}

TEST (ComposerOnAnalysis, ChoosesScaleTonesMeasuresAndNamesARoughEnsemble)
{
    auto session = analysedLoop();
    Intent intent;
    intent.voices = 3;
    intent.scale = Scale::Minor;
    session.tonicOverride = session.analysis.tonic; // a forced scale needs a confirmed centre
    const auto request = prepareCompositionRequest (session, intent, Operation::Generate, -1);

    // The composition is assembled by hand from the request, so the pitch chooser, cleanup,
    // measures and id are tested without the candidate search.
    Composition composition;
    composition.voiceCount = 3;
    composition.plan = request.plan;
    composition.family = request.family;
    composition.mode = request.mode;
    composition.sourceHash = session.analysis.hash;
    composition.length = session.analysis.length;
    for (int role = 0; role < 3; ++role)
    {
        // a plain grid walk standing in for the step placer, one index per role
        const CollisionIndex index (composition, session);
        auto& notes = composition.roles[static_cast<std::size_t> (role)].notes;
        int previous = -1;
        // Role 0 starts at tick 0, role 1 at 240 and role 2 at 480, with one 720-tick note every
        // 960 ticks, so the roles' onsets never coincide.
        for (std::int64_t start = role * 240; start < session.analysis.length; start += 960)
        {
            // The target is the register base, plus an octave per role, plus the motif step for
            // this beat. For example, start 2880 gives beat 3, so motif[3] is used.
            const int target =
                request.plan.registerBase + 12 * role + request.plan.motif[static_cast<std::size_t> (start / 960 % 8)];
            // previous carries the last pitch chosen for this role and is -1 for its first note;
            // the role == 2 flag is set for the third role only.
            const int pitch =
                choosePitch (target, start, start + 720, role, composition, session, previous, request.openFifths,
                             request.requestedScale, request.plan.tension, role == 2, index);
            notes.push_back (
                test::note (start, start + 720, pitch, 90, request.plan.channels[static_cast<std::size_t> (role)]));
            previous = pitch;
        }
        cleanupRoleNotes (composition.roles[static_cast<std::size_t> (role)], session.analysis.length);
    }

    for (const auto& role : composition.roles)
        for (const auto& n : role.notes)
            EXPECT_TRUE (isScaleTone ((n.pitch % 12 - session.analysis.tonic + 12) % 12, Scale::Minor)) << n.pitch;

    const auto m = measureComposition (composition, session);
    EXPECT_GE (m[Measure::sourceFit], 0.5); // scale tones over the loop's own chords
    EXPECT_LE (m[Measure::duplicateRate], 1.0);
    EXPECT_GE (m[Measure::voiceLeading], 0.15);

    // Two copies given ids separately must get the same 24-character id, so the id depends only on
    // the composition and the session.
    auto first = composition, second = composition;
    assignCompositionId (first, session);
    assignCompositionId (second, session);
    EXPECT_EQ (first.id, second.id);
    EXPECT_EQ (first.id.length(), 24);
}
} // namespace
} // namespace quorelle
