#include "session/StoredEnvelope.h"
#include "session/StoredState.h"

#include "ControllerFixture.h"
#include "session/SessionEnvelope.h"
#include "support/SourceFixtures.h"

namespace quorelle::test
{
namespace
{
SessionState loopSession()
{
    SessionState state;
    state.sources = { sixteenBarLoop() };
    state.sources[0].controls = { { 0, 1, 7, 100 }, { 960, 1, 7, 90 } };
    state.analysis = analyse (state.sources, 0.0, -1);
    return state;
}

TEST (StoredStateTest, TheEstimateCountsSourceAndCandidateListsOnly)
{
    SessionState state;
    state.sources.resize (2);
    state.sources[0].notes.resize (10);
    state.sources[0].controls.resize (3);
    state.sources[1].features.resize (5);
    state.sources[1].previewSamples.resize (1000); // not counted
    state.composition.roles[0].notes.resize (100); // not counted
    state.candidates.resize (2);
    state.candidates[1].roles[2].notes.resize (4);
    state.candidates[1].roles[0].controls.resize (6);
    EXPECT_EQ (estimateStateSize (state), 10u * 32 + 3u * 24 + 5u * 176 + 4u * 32 + 6u * 24);
}

TEST (StoredStateTest, SharedPartsAreKeptOnlyWhileTheyStillMatch)
{
    const auto first = storeState (loopSession(), {});
    auto next = assembleState (first);
    next.composition.roles[0].muted = true;
    const auto kept = storeState (next, sharedParts (first, shareSources | shareCandidates));
    EXPECT_EQ (kept.sources, first.sources);
    EXPECT_EQ (kept.analysis, first.analysis);
    EXPECT_EQ (kept.candidates, first.candidates);
    EXPECT_TRUE (kept.rest->composition.roles[0].muted);

    next.sources[0].length += 960; // moved by the commit: no longer the same sources
    const auto moved = storeState (next, sharedParts (first, shareSources));
    EXPECT_NE (moved.sources, first.sources);
    EXPECT_EQ (moved.sources->at (0).length, next.sources[0].length);

    // The whole state comes back field for field.
    next.sources[0].length -= 960;
    EXPECT_EQ (sessionJson (assembleState (kept)), sessionJson (next));
}

TEST (StoredStateTest, TheEnvelopeCarriesTheNewestHistoryThatFitsAndPointsTheTextsIntoIt)
{
    auto current = storeState (loopSession(), {});
    std::deque<StoredState> undo { storeState (SessionState {}, {}), storeState (loopSession(), {}) };
    std::deque<StoredState> redo { storeState (SessionState {}, {}) };
    const auto envelope = writeStoredEnvelope (current, undo, redo);
    EXPECT_EQ (current.text.buffer, envelope);
    for (const auto& entry : undo)
        EXPECT_EQ (entry.text.buffer, envelope);

    const auto restored = readSessionEnvelope (juce::MemoryBlock (envelope->data(), envelope->size()));
    EXPECT_EQ (sessionJson (restored.state), sessionJson (assembleState (current)));
    ASSERT_EQ (restored.undoHistory.size(), 2u);
    EXPECT_EQ (sessionJson (restored.undoHistory[1]), sessionJson (assembleState (undo[1])));
    ASSERT_EQ (restored.redoHistory.size(), 1u);

    // An entry left out loses its text; written again later, it is encoded anew
    // with the same bytes.
    const auto text = std::string (undo[0].text.view());
    undo[0].text = {};
    const auto again = writeStoredEnvelope (current, undo, redo);
    EXPECT_EQ (*again, *envelope);
    EXPECT_EQ (undo[0].text.view(), text);
}

} // namespace
} // namespace quorelle::test
