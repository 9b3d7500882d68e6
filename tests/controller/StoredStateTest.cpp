/*
 * Checks the stored form of a session: `storeState` splits a `SessionState` into shared sources,
 * analysis, candidates and the rest, `sharedParts` lets a later store reuse an earlier one's parts
 * while they still match, and `assembleState` rebuilds the whole state. `writeStoredEnvelope`
 * packs the current state with undo and redo history into one text buffer, walking the history
 * from the newest entry under a size budget and pointing each written entry's text into that
 * buffer. `sized` builds states that carry only sizes and text, so the budget and the 8 MiB limit
 * can be hit exactly.
 */
#include "session/StoredState.h"
#include "session/StoredEnvelope.h"

#include "ControllerFixture.h"
#include "session/SessionEnvelope.h"
#include "support/SourceFixtures.h"

namespace quorelle::test
{
namespace
{
// A session with one sixteen-bar loop and two controller events on it, analysed with the Auto
// tempo and key.
SessionState loopSession()
{
    SessionState state;
    state.sources = { sixteenBarLoop() };
    state.sources[0].controls = { { 0, 1, 7, 100 }, { 960, 1, 7, 90 } };
    state.analysis = analyse (state.sources, 0.0, -1);
    return state;
}

// Only source and candidate lists count: 320 + 72 + 880 + 56 + 128 + 144 = 1600 bytes, while the
// preview samples and the composition's notes add nothing.
TEST (StoredStateTest, TheEstimateCountsSourceAndCandidateListsOnly)
{
    SessionState state;
    state.sources.resize (2);
    state.sources[0].notes.resize (10);
    state.sources[0].controls.resize (3);
    state.sources[1].features.resize (5);
    state.sources[1].shortHopOnsets.resize (7);
    state.sources[1].shortHopLowOnsets.resize (7);
    state.sources[1].previewSamples.resize (1000); // not counted
    state.composition.roles[0].notes.resize (100); // not counted
    state.candidates.resize (2);
    state.candidates[1].roles[2].notes.resize (4);
    state.candidates[1].roles[0].controls.resize (6);
    EXPECT_EQ (estimateStateSize (state), 10u * 32 + 3u * 24 + 5u * 176 + 7u * 8 + 4u * 32 + 6u * 24);
}

TEST (StoredStateTest, SharedPartsAreKeptOnlyWhileTheyStillMatch)
{
    // Changes only the rest (a muted role), so the sources, analysis and candidates of `first` can
    // be shared.
    const auto first = storeState (loopSession(), {});
    auto next = assembleState (first);
    next.composition.roles[0].muted = true;
    const auto kept = storeState (next, sharedParts (first, shareSources | shareCandidates));
    EXPECT_EQ (kept.sources, first.sources);
    EXPECT_EQ (kept.analysis, first.analysis);
    EXPECT_EQ (kept.candidates, first.candidates);
    EXPECT_TRUE (kept.rest->composition.roles[0].muted);

    // A changed source no longer matches `first`, so the new store gets its own sources with the
    // new length.
    next.sources[0].length += 960; // moved by the commit: no longer the same sources
    const auto moved = storeState (next, sharedParts (first, shareSources));
    EXPECT_NE (moved.sources, first.sources);
    EXPECT_EQ (moved.sources->at (0).length, next.sources[0].length);

    // The whole state comes back field for field.
    next.sources[0].length -= 960;
    EXPECT_EQ (sessionJson (assembleState (kept)), sessionJson (next));
}

// The current state and every written history entry keep their text as a view into the one
// envelope buffer.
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

    // Entries stored without their encoding are encoded when the walk reaches them.
    std::deque<StoredState> lazyUndo { storeState (SessionState {}, {}, false), storeState (loopSession(), {}, false) };
    std::deque<StoredState> lazyRedo { storeState (SessionState {}, {}, false) };
    EXPECT_EQ (lazyUndo[1].encoded, nullptr);
    EXPECT_EQ (*writeStoredEnvelope (current, lazyUndo, lazyRedo), *envelope);
}

// A stored state whose encoding is only its sizes and a text of `length` letters:
// enough for the envelope's budgets and limits.
StoredState sized (std::size_t compressedBytes, std::size_t textLength)
{
    StoredState stored;
    auto encoded = std::make_shared<EncodedState>();
    encoded->compressedBytes = compressedBytes;
    encoded->sha256 = juce::String::repeatedString ("0", 64);
    stored.encoded = std::move (encoded);
    auto text = std::make_shared<const std::string> (textLength, 'A');
    stored.text = { text, 0, textLength };
    return stored;
}

// Measures an envelope with no history whose current state has 10 compressed bytes and
// `payloadText` letters of text.
std::size_t envelopeLength (std::size_t payloadText)
{
    auto current = sized (10, payloadText);
    std::deque<StoredState> none;
    return writeStoredEnvelope (current, none, none)->size();
}

TEST (StoredStateTest, AnEnvelopeOfExactlyEightMebibytesIsWrittenAndOneByteMoreIsRefused)
{
    // With empty text the whole length is overhead, so each added letter adds one byte and the
    // limit can be hit exactly.
    const auto overhead = envelopeLength (0);
    EXPECT_EQ (envelopeLength (8388608 - overhead), 8388608u);
    try
    {
        envelopeLength (8388609 - overhead);
        ADD_FAILURE() << "an envelope over 8 MiB was written";
    }
    catch (const std::runtime_error& failure)
    {
        EXPECT_STREQ (failure.what(), "Saved session exceeds 8 MiB. Import a shorter source.");
    }
}

// The budget is 5 MiB: the current payload first, then undo from the newest, then redo with what
// is left, and the walk stops at the first entry that does not fit.
TEST (StoredStateTest, TheHistoryWalkStopsAtTheFirstEntryThatDoesNotFit)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    const struct
    {
        std::size_t payload;
        std::vector<std::size_t> undo; // compressed sizes, oldest first
        std::vector<std::size_t> redo;
        std::size_t writtenUndo;
        std::size_t writtenRedo;
    } cases[] = {
        { 5 * mebibyte + 1, { 10, 10 }, { 10 }, 0, 0 },    // payload alone over the budget
        { mebibyte, { 100, 5 * mebibyte }, { 10 }, 0, 1 }, // newest too big: none of the older either
        { mebibyte, { mebibyte, mebibyte, mebibyte }, { 2 * mebibyte }, 3, 0 }, // redo gets what is left
        { 5 * mebibyte - 20, { 10, 10 }, { 10 }, 2, 0 },                        // exactly 5 MiB fits
    };
    for (const auto& c : cases)
    {
        auto current = sized (c.payload, 4);
        std::deque<StoredState> undo, redo;
        for (const auto size : c.undo)
            undo.push_back (sized (size, 3));
        for (const auto size : c.redo)
            redo.push_back (sized (size, 3));
        const auto text = *writeStoredEnvelope (current, undo, redo);
        const auto root = juce::JSON::parse (juce::String (text));
        EXPECT_EQ (static_cast<std::size_t> (root["undo"].size()), c.writtenUndo);
        EXPECT_EQ (static_cast<std::size_t> (root["redo"].size()), c.writtenRedo);
        // The oldest entries, the ones left out, lose their text; the newest `writtenUndo` keep
        // it.
        for (std::size_t i = 0; i < undo.size(); ++i)
            EXPECT_EQ (undo[i].text.empty(), i < undo.size() - c.writtenUndo);
    }
}

} // namespace
} // namespace quorelle::test
