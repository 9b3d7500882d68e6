/*
 * Drives SessionController's composition commands against the fixture's StandInEngine, whose
 * composer copies the session seed into the result. The commands covered are generate, role
 * variation, recall, lock, mute/solo, undo/redo and cancel. Each command runs through settle(),
 * and the test checks the snapshot it returns. SetUp commits one import, so every test starts with
 * an analysed session and no result. The tests pin the bounds of the histories: 16 saved
 * candidates, 16 undo steps and 16 redo steps. expectRefused checks that a refused command leaves
 * the state, the history flags and the envelope unchanged.
 */
#include "ControllerFixture.h"

#include "session/SessionEnvelope.h"

namespace quorelle::test
{
namespace
{
class CompositionCommandsTest : public ControllerTest
{
protected:
    // One committed import gives generate an analysis to work from; without it every test would
    // begin on an empty session.
    void SetUp() override { importCount (1); }
};

TEST_F (CompositionCommandsTest, GenerateStartsFromTheSessionSeedAndEveryLaterRequestAdvancesIt)
{
    auto taken = generateOnce();
    EXPECT_EQ (taken.status, "Joint composition ready. Preview or export MIDI.");
    // The composer copies state.seed into the result, so this reads the seed the controller passed
    // in: 1 on the first request, 2 on the next.
    EXPECT_EQ (taken.state->composition.seed, 1u);
    taken = generateOnce();
    EXPECT_EQ (taken.state->composition.seed, 2u);
    // A Variate with the default role -1 still advances the seed, to 3, and gets its own status.
    taken = generateOnce (3, Operation::Variate);
    EXPECT_EQ (taken.status, "Variation ready. Locked roles preserved.");
    taken = generateOnce (3, Operation::NewIdea);
    EXPECT_EQ (taken.status, "New phrase, rhythm and register architecture ready.");
    EXPECT_EQ (taken.state->seed, 4u);
    // Four requests give seeds 1 to 4, and each is saved as a candidate, oldest first; index 3 is
    // the newest, and it is the selected one.
    ASSERT_EQ (taken.state->candidates.size(), 4u);
    EXPECT_EQ (taken.state->candidates[0].seed, 1u);
    EXPECT_EQ (taken.state->selectedCandidate, 3);
}

// 17 results against a cap of 16: seed 1 is dropped, the list runs from seed 2 to 17, and the last
// index, 15, is selected.
TEST_F (CompositionCommandsTest, TheSeventeenthResultDropsTheOldestSavedIdea)
{
    for (int i = 0; i < 17; ++i)
        generateOnce();
    const auto taken = controller().snapshot();
    ASSERT_EQ (taken.state->candidates.size(), 16u);
    EXPECT_EQ (taken.state->candidates.front().seed, 2u);
    EXPECT_EQ (taken.state->candidates.back().seed, 17u);
    EXPECT_EQ (taken.state->selectedCandidate, 15);
}

// The base result has two voices, so 2 is not a role. A Variate on role 1 keeps the result's shape
// (two voices, density 0.3) even though it asks for 3 voices and 0.9. Only distance, identity and
// dimensions are taken from the request.
TEST_F (CompositionCommandsTest, ARoleVariationKeepsTheResultsShapeAndStoresOnlyTheVariationSettings)
{
    Intent first;
    first.voices = 2;
    first.channels = { 4, 5, 6 };
    first.density = 0.3f;
    settle ([&] (SessionController& c) { c.generate (first, Operation::Generate, -1); });
    expectRefused ([] (SessionController& c) { c.generate (Intent {}, Operation::Variate, 2); },
                   "Choose an existing role.");

    Intent request;
    request.voices = 3;
    request.density = 0.9f;
    request.distance = 0.8f;
    request.identity = false;
    request.dimensions = { false, true, false, true };
    const auto taken = settle ([&] (SessionController& c) { c.generate (request, Operation::Variate, 1); });
    // The status names role index 1 as V2.
    EXPECT_EQ (taken.status, "V2 variation ready. Recall previous versions in Sources / Ideas.");
    EXPECT_EQ (taken.state->composition.voiceCount, 2);
    EXPECT_EQ (taken.state->intent.voices, 2);
    EXPECT_EQ (taken.state->intent.density, 0.3f);
    EXPECT_EQ (taken.state->intent.distance, 0.8f);
    EXPECT_FALSE (taken.state->intent.identity);
    EXPECT_EQ (taken.state->intent.dimensions, request.dimensions);
}

TEST_F (CompositionCommandsTest, RecallRestoresAnIdeaAndItsSeed)
{
    generateOnce();
    generateOnce();
    generateOnce();
    // Three results occupy indices 0 to 2, so index 3 is refused.
    expectRefused ([] (SessionController& c) { c.selectCandidate (3); }, "Candidate no longer exists.");
    const auto taken = settle ([] (SessionController& c) { c.selectCandidate (0); });
    EXPECT_EQ (taken.status, "Saved composition selected; exact MIDI restored.");
    EXPECT_EQ (taken.state->composition.id, taken.state->candidates[0].id);
    EXPECT_EQ (taken.state->seed, 1u);
    EXPECT_EQ (taken.state->selectedCandidate, 0);
    EXPECT_EQ (taken.state->candidates.size(), 3u);
    // Recall publishes the composition again; 3840 is the length the composer gives every result.
    EXPECT_EQ (exchange->publishedLength.load(), 3840);
}

TEST_F (CompositionCommandsTest, LockAndMuteNeedAResultAndAnExistingRole)
{
    expectRefused ([] (SessionController& c) { c.toggleLock (0); }, "Generate before locking a role.");
    expectRefused ([] (SessionController& c) { c.toggleMute (0, false); }, "Generate before auditioning a role.");
    generateOnce (2);
    // On a two-voice result, index 2 and index -1 are refused with the same message as before any
    // result existed.
    expectRefused ([] (SessionController& c) { c.toggleLock (2); }, "Generate before locking a role.");
    expectRefused ([] (SessionController& c) { c.toggleMute (-1, true); }, "Generate before auditioning a role.");
    const auto taken = settle ([] (SessionController& c) { c.toggleLock (1); });
    EXPECT_EQ (taken.status, "Role lock updated.");
    EXPECT_TRUE (taken.state->composition.roles[1].locked);
    // The lock changes the current composition only; the candidate saved at generate time keeps
    // its unlocked role.
    EXPECT_FALSE (taken.state->candidates[0].roles[1].locked);
}

TEST_F (CompositionCommandsTest, SoloAndMuteSetTheAudibleRoleMaskWithoutRepublishingTheComposition)
{
    generateOnce (3);
    // Three audible roles set bits 0 to 2: 7.
    EXPECT_EQ (exchange->roleMask.load(), 7);
    // The version counter is captured so the test can show that mask changes never publish the
    // composition again.
    const auto published = exchange->versionCounter;
    auto taken = settle ([] (SessionController& c) { c.toggleMute (1, true); });
    EXPECT_EQ (taken.status, "Preview mix updated.");
    // toggleMute(1, true) leaves bit 1 only, 2; a second (2, true) adds bit 2, giving 6; a (2,
    // false) clears it again, back to 2.
    EXPECT_EQ (exchange->roleMask.load(), 2);
    settle ([] (SessionController& c) { c.toggleMute (2, true); });
    EXPECT_EQ (exchange->roleMask.load(), 6);
    settle ([] (SessionController& c) { c.toggleMute (2, false); });
    EXPECT_EQ (exchange->roleMask.load(), 2);
    EXPECT_EQ (exchange->versionCounter, published);
}

TEST_F (CompositionCommandsTest, APreviewOfARoleThatIsGoneStopsAtTheCommit)
{
    generateOnce (3);
    exchange->previewRole = 2;
    exchange->previewPlaying = true;
    // A lock keeps three roles, so the preview of role 2 keeps playing.
    settle ([] (SessionController& c) { c.toggleLock (0); });
    EXPECT_TRUE (exchange->previewPlaying.load());
    // The two-voice result drops role 2, and the preview stops when that result commits.
    generateOnce (2);
    EXPECT_FALSE (exchange->previewPlaying.load());

    exchange->previewRole = -1;
    exchange->previewPlaying = true;
    importCount (1); // no result
    EXPECT_FALSE (exchange->previewPlaying.load());
    EXPECT_EQ (exchange->publishedLength.load(), 0);
}

TEST_F (CompositionCommandsTest, SeventeenCommandsKeepSixteenUndoSteps)
{
    generateOnce();
    for (int i = 0; i < 17; ++i)
        settle ([i] (SessionController& c) { c.toggleLock (i % 3); });
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (settle ([] (SessionController& c) { c.undo (false); }).status, "Undo restored.");
    const auto taken = controller().snapshot();
    EXPECT_FALSE (taken.canUndo);
    EXPECT_TRUE (taken.canRedo);
    // The oldest kept step is the state after the first lock: the generate's own
    // previous state and the state before the first lock are gone.
    EXPECT_TRUE (taken.state->hasResult);
    // The first lock, i = 0, locked role 0; that is the state this undo reaches.
    EXPECT_TRUE (taken.state->composition.roles[0].locked);
    expectRefused ([] (SessionController& c) { c.undo (false); }, "Nothing to undo.");
}

TEST_F (CompositionCommandsTest, UndoThenRedoGivesTheSameSessionAndANewCommandClearsRedo)
{
    expectRefused ([] (SessionController& c) { c.undo (true); }, "Nothing to redo.");
    generateOnce();
    settle ([] (SessionController& c) { c.toggleMute (0, false); });
    const auto after = controller().snapshot();
    const auto envelope = controller().serializedState();

    auto taken = settle ([] (SessionController& c) { c.undo (false); });
    EXPECT_FALSE (taken.state->composition.roles[0].muted);
    EXPECT_TRUE (taken.canRedo);
    taken = settle ([] (SessionController& c) { c.undo (true); });
    EXPECT_EQ (taken.status, "Redo restored.");
    // Both the session JSON and the whole envelope must match, so a redo restores the histories
    // too, not just the state.
    EXPECT_EQ (sessionJson (*taken.state), sessionJson (*after.state));
    EXPECT_EQ (controller().serializedState(), envelope);

    settle ([] (SessionController& c) { c.undo (false); });
    // Any new command after an undo empties the redo history.
    taken = settle ([] (SessionController& c) { c.toggleLock (1); });
    EXPECT_FALSE (taken.canRedo);
}

TEST_F (CompositionCommandsTest, TheRedoHistoryKeepsItsSixteenNewestEntries)
{
    generateOnce();
    for (int i = 0; i < 17; ++i)
        settle ([i] (SessionController& c) { c.toggleLock (i % 3); });
    for (int i = 0; i < 16; ++i)
        settle ([] (SessionController& c) { c.undo (false); });
    // 16 redo entries; one more redo then undo keeps 16.
    settle ([] (SessionController& c) { c.undo (true); });
    settle ([] (SessionController& c) { c.undo (false); });
    int redos = 0;
    // The loop ends at the first other status, which is the "Nothing to redo." refusal once the
    // redo history is empty.
    while (settle ([] (SessionController& c) { c.undo (true); }).status == "Redo restored.")
        ++redos;
    EXPECT_EQ (redos, 16);
}

// composeHook blocks the worker inside compose until `release` opens. This lets cancel() land
// while the composition is running.
TEST_F (CompositionCommandsTest, ACompositionSupersededWhileItRunsIsNotCommitted)
{
    Gate entered, release;
    standIn.composeHook = [&] (const CancelTest&)
    {
        entered.open();
        release.wait();
    };
    controller().generate (Intent {}, Operation::Generate, -1);
    // Waiting for `entered` makes sure the compose has started before cancel() runs.
    ASSERT_TRUE (entered.waitFor (std::chrono::seconds (10)));
    controller().cancel();
    const auto before = controller().currentRevision();
    release.open();
    // An out-of-range removal is refused. The revision it settles on is past the one read after
    // cancel, so the released composition has finished by then. hasResult shows that it never
    // committed.
    const auto taken = settle ([] (SessionController& c) { c.removeSource (5); });
    EXPECT_GT (taken.revision, before);
    EXPECT_FALSE (taken.state->hasResult);
    EXPECT_EQ (taken.detail, "Source index is no longer valid.");
}

} // namespace
} // namespace quorelle::test
