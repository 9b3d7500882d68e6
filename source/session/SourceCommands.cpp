/*
 * Runs the source edits (import, remove, reorder, relink, corrections) as posted tasks that
 * receive a task generation. Each task checks its input against the committed session through
 * require, builds a copy of that session, and commits only when isNewest still holds for its
 * generation. A failed require throws before commit, so the committed state stays as it was. Edits
 * that change what is analysed re-run engine.analyse and drop the generated result. Relinking
 * keeps the result: it passes the committed shared parts to commit instead.
 */
#include "session/SessionController.h"

#include "session/EnvelopeSizeFloor.h"
#include "session/ParallelImport.h"
#include "session/RegularFileCheck.h"
#include "session/SessionEnvelope.h"

#include <cmath>

namespace quorelle
{
namespace
{
constexpr std::int64_t maxSourceOffsetTicks = 983039;
// The check seed < this admits 0 through 999,999,999,999,999,999, which is every value of at most
// 18 decimal digits.
constexpr std::uint64_t maxStoredSeedExclusive = 1000000000000000000ull; // 18 digits, as the session reader reads
// A host tempo outside 20-300 is stored as 0 on imported sources, and a BPM correction must be 0
// (Auto) or inside this range.
constexpr double minHostBpm = 20.0;
constexpr double maxHostBpm = 300.0;

const char* const noFilesMessage = "Choose one or more source files.";
const char* const tooManySourcesMessage = "Source limit is 16 files.";
const char* const staleSourceIndexMessage = "Source index is no longer valid.";
const char* const invalidOrderMessage = "Invalid source order.";
const char* const invalidRelinkMessage = "Invalid relink source.";
const char* const relinkHashMessage =
    "Relink requires the original content hash. Use Replace to analyze different music.";
const char* const invalidCorrectionsMessage = "Key must be Auto or a pitch class; BPM must be Auto (0) or 20-300.";
const char* const offsetOutsideMessage = "Source offset is outside the region limit.";
const char* const seedTooLargeMessage = "Seed must be a whole number of at most 18 digits.";

const char* const importedStatus = "Source analyzed. Check centre and BPM, then Generate.";
const char* const removedStatus = "Source removed. Generate for the updated source set.";
const char* const movedStatus = "Source order changed. Check conductor and regenerate.";
const char* const relinkedStatus = "Original source relinked. Existing MIDI preserved.";
const char* const correctedStatus = "Corrections applied. Generate for the updated source.";

// Import progress runs from 0.1 with no file done to 0.1 + 0.65 = 0.75 with all done; for example,
// 2 of 4 files gives 0.1 + 0.65 × 0.5 = 0.425.
constexpr float importProgressStart = 0.1f;
constexpr float importProgressSpan = 0.65f;

// After these edits the candidates no longer match the sources, so they are cleared and the
// selection is set to -1 (none).
void dropResult (SessionState& state)
{
    state.hasResult = false;
    state.candidates.clear();
    state.selectedCandidate = -1;
}

// Recomputes the session flag from each source's own flag; an empty source list counts as
// available.
bool everySourceAvailable (const SessionState& state)
{
    return std::all_of (state.sources.begin(), state.sources.end(),
                        [] (const Source& source) { return source.available; });
}

// Indices come from the caller and may be stale by the time the posted task runs, so they are
// checked against the committed sources.
bool validIndex (int index, const SessionState& state)
{
    return index >= 0 && static_cast<std::size_t> (index) < state.sources.size();
}
} // namespace

void SessionController::importFiles (const juce::StringArray& files, double hostBpm, bool append)
{
    // Files and tempo are captured by value because the task runs later, on the task thread.
    post ([this, files, hostBpm, append] (std::uint64_t taskGeneration)
          { importTask (taskGeneration, files, hostBpm, append); });
}

void SessionController::importTask (std::uint64_t taskGeneration, const juce::StringArray& files, double hostBpm,
                                    bool append)
{
    require (! files.isEmpty(), noFilesMessage);
    const auto& committed = *committedWhole;
    // Appending starts from the committed copy; replacing starts empty, so the committed sources
    // and result are discarded.
    SessionState next = append ? committedCopy() : SessionState {};
    next.tempoOverride = committed.tempoOverride;
    // The tonic override survives an append or a first import, but replacing a non-empty set
    // resets it to -1 (Auto); the tempo override is kept in both cases.
    next.tonicOverride = append || committed.sources.empty() ? committed.tonicOverride : -1;
    // Counts existing plus new files, so 14 committed sources plus 3 appended are refused before
    // any analysis.
    require (next.sources.size() + static_cast<std::size_t> (files.size()) <= maxSessionSources, tooManySourcesMessage);

    // Files are imported at the tempo override when one is set (above 0), otherwise at the host
    // tempo.
    const auto bpm = next.tempoOverride > 0.0 ? next.tempoOverride : hostBpm;
    const auto isCancelled = cancelTestFor (taskGeneration);
    const auto count = files.size();
    // A set whose sources analysed so far already make too large an envelope is
    // refused then, not after the rest have been analysed too.
    EnvelopeSizeFloor envelopeFloor;
    // When appending, the committed sources' already-deflated piece seeds the floor, so the limit
    // covers the whole set and not just the new files.
    if (append && committedState.sourcesPiece != nullptr)
        envelopeFloor.addDeflated (committedState.sourcesPiece->bytes.size(), committed.sources.size());
    const auto parallel = analysisPool.parallelFor();
    auto imported = importInParallel (
        count,
        [&] (int index, const CancelTest& test)
        {
            const juce::File file (files[index]);
            requireRegularFile (file);
            auto source = engine.importSource (file, bpm, test, parallel);
            source.hostTempo = hostBpm >= minHostBpm && hostBpm <= maxHostBpm ? hostBpm : 0.0;
            envelopeFloor.add (source, test);
            // Checked after each source, so a too-large set fails as soon as the floor passes the
            // limit.
            require (! envelopeFloor.exceeds (maxEnvelopeBytes), envelopeTooLargeToWriteMessage);
            return source;
        },
        isCancelled,
        [this, count] (int done) {
            progress.store (importProgressStart +
                            importProgressSpan * static_cast<float> (done) / static_cast<float> (count));
        },
        parallel);
    for (auto& source : imported)
        next.sources.push_back (std::move (source));

    next.analysis = engine.analyse (next.sources, next.tempoOverride, next.tonicOverride);
    dropResult (next);
    // A task superseded while it ran still does its work but commits nothing.
    if (isNewest (taskGeneration))
        commit (std::move (next), importedStatus, true);
}

void SessionController::removeSource (int index)
{
    post (
        [this, index] (std::uint64_t taskGeneration)
        {
            require (validIndex (index, *committedWhole), staleSourceIndexMessage);
            auto next = committedCopy();
            next.sources.erase (next.sources.begin() + index);
            dropResult (next);
            // With no sources left, the analysis is reset to an empty TrackDna rather than
            // analysing nothing.
            next.analysis = next.sources.empty()
                                ? TrackDna {}
                                : engine.analyse (next.sources, next.tempoOverride, next.tonicOverride);
            next.sourcesAvailable = everySourceAvailable (next);
            if (isNewest (taskGeneration))
                commit (std::move (next), removedStatus, true);
        });
}

void SessionController::moveSource (int from, int to)
{
    post (
        [this, from, to] (std::uint64_t taskGeneration)
        {
            require (validIndex (from, *committedWhole) && validIndex (to, *committedWhole), invalidOrderMessage);
            auto next = committedCopy();
            // Swaps the two positions instead of shifting the sources in between; for example,
            // from 0 to 2 on A,B,C gives C,B,A.
            std::swap (next.sources[static_cast<std::size_t> (from)], next.sources[static_cast<std::size_t> (to)]);
            next.analysis = engine.analyse (next.sources, next.tempoOverride, next.tonicOverride);
            dropResult (next);
            if (isNewest (taskGeneration))
                commit (std::move (next), movedStatus, true);
        });
}

void SessionController::relinkSource (int index, const juce::File& file)
{
    post ([this, index, file] (std::uint64_t taskGeneration) { relinkTask (taskGeneration, index, file); });
}

void SessionController::relinkTask (std::uint64_t taskGeneration, int index, const juce::File& file)
{
    require (validIndex (index, *committedWhole), invalidRelinkMessage);
    const auto& stored = committedWhole->sources[static_cast<std::size_t> (index)];
    const auto isCancelled = cancelTestFor (taskGeneration);
    // Other content is refused at hashing speed, before anything is decoded.
    requireRegularFile (file);
    // The stored hash must match, so relinking can only point at the same content under a new
    // path.
    require (contentHash (file, isCancelled) == stored.hash, relinkHashMessage);

    auto next = committedCopy();
    auto source = engine.importSource (file, committedWhole->analysis.bpm, isCancelled, analysisPool.parallelFor());
    // The file may have changed between the hash and the import.
    require (source.hash == stored.hash, relinkHashMessage);
    // Keeps the stored placement and role, which the freshly imported source does not carry.
    source.offset = stored.offset;
    source.roleHint = stored.roleHint;
    // The analysis is not re-run and the result is not dropped, because the content is unchanged.
    next.sources[static_cast<std::size_t> (index)] = std::move (source);
    next.sourcesAvailable = everySourceAvailable (next);
    if (isNewest (taskGeneration))
        commit (std::move (next), relinkedStatus, true, {}, sharedParts (committedState, shareCandidates));
}

void SessionController::corrections (int tonic, double bpm, std::uint64_t seed, std::vector<std::int64_t> offsets)
{
    post (
        [this, tonic, bpm, seed, offsets = std::move (offsets)] (std::uint64_t taskGeneration)
        {
            require (tonic >= -1 && tonic <= 11 && (bpm == 0.0 || (bpm >= minHostBpm && bpm <= maxHostBpm)),
                     invalidCorrectionsMessage);
            // A larger seed would be saved into a project the session reader refuses.
            require (seed < maxStoredSeedExclusive, seedTooLargeMessage);
            auto next = committedCopy();
            next.tonicOverride = tonic;
            next.tempoOverride = bpm;
            next.seed = seed;
            // Extra offsets beyond the source count are ignored, and sources without an offset
            // keep their current one.
            for (std::size_t i = 0; i < next.sources.size() && i < offsets.size(); ++i)
            {
                // One bad offset refuses the whole task; the partly updated copy is discarded.
                require (offsets[i] >= 0 && offsets[i] <= maxSourceOffsetTicks, offsetOutsideMessage);
                next.sources[i].offset = offsets[i];
            }
            // With no sources, the previous analysis is left as it was.
            if (! next.sources.empty())
                next.analysis = engine.analyse (next.sources, next.tempoOverride, next.tonicOverride);
            dropResult (next);
            if (isNewest (taskGeneration))
                commit (std::move (next), correctedStatus, true);
        });
}

} // namespace quorelle
