/*
 * Splits session states into immutable, shared parts, so that history entries reuse the sources,
 * analysis and candidates of their neighbours. Each state is encoded once into compressed base64
 * text, together with its digest and sizes. sharedParts builds the offer of parts from an existing
 * stored state. storeState keeps an offered part only if it still matches the new whole state, and
 * assembleState copies everything back into one SessionState. The size estimators weigh notes,
 * frames, control events and short-hop frames without touching any encoding.
 */
#include "session/StoredState.h"

#include "engine/support/SourceFile.h"
#include "session/SessionCompression.h"

namespace quorelle
{
namespace
{
constexpr std::uint64_t noteBytes = 32;
constexpr std::uint64_t frameBytes = 176;
constexpr std::uint64_t controlBytes = 24;
constexpr std::uint64_t shortHopFrameBytes = 8; // its two strengths

// Sources match only when the list has the same count and each entry, in order, keeps its length,
// offset and hash; a reordered list counts as changed.
bool sameLengths (const std::vector<Source>& a, const std::vector<Source>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].length != b[i].length || a[i].offset != b[i].offset || a[i].hash != b[i].hash)
            return false;
    return true;
}

// Candidates are compared by id alone, position by position.
bool sameCandidates (const std::vector<Composition>& a, const std::vector<Composition>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id)
            return false;
    return true;
}
} // namespace

SharedParts sharedParts (const StoredState& stored, unsigned parts)
{
    SharedParts shared;
    if ((parts & shareSources) != 0)
    {
        shared.sources = stored.sources;
        shared.sourcesPiece = stored.sourcesPiece;
        shared.analysis = stored.analysis;
    }
    if ((parts & shareCandidates) != 0)
        shared.candidates = stored.candidates;
    // Only the full mask carries the encoding and text. A mask of 3 shares both heavy parts but
    // not the encoding, because the other fields may differ.
    if (parts == shareEverything)
    {
        shared.encoded = stored.encoded;
        shared.text = stored.text;
    }
    return shared;
}

void encodeState (const SessionState& state, StoredState& stored, const CancelTest& isCancelled)
{
    // The piece goes in and out through a local copy. Compression can then reuse the deflated
    // sources, or leave a newly made piece behind for the next state that shares these sources.
    auto sourcesPiece = stored.sourcesPiece;
    auto compressed = compressSessionCounted (state, isCancelled, &sourcesPiece);
    stored.sourcesPiece = std::move (sourcesPiece);
    auto encoded = std::make_shared<EncodedState>();
    encoded->compressedBytes = compressed.bytes.getSize();
    encoded->jsonBytes = compressed.jsonBytes;
    encoded->sha256 = contentHash (compressed.bytes); // the same digest as juce::SHA256, several times faster
    const auto base64 = compressed.bytes.toBase64Encoding();
    auto text = std::make_shared<const std::string> (base64.toRawUTF8(), base64.getNumBytesAsUTF8());
    // The text first owns its own buffer, covering all of it; writeStoredEnvelope later repoints
    // it into the envelope.
    stored.text = { text, 0, text->size() };
    stored.encoded = std::move (encoded);
}

StoredState storeState (const SessionState& whole, const SharedParts& shared, bool encodeNow,
                        const CancelTest& isCancelled)
{
    StoredState stored;
    // A shared part is only kept while it still matches: the commit may have
    // moved an audio source's length, and a task may have changed what it said
    // it would keep.
    const bool keepSources = shared.sources && shared.analysis && sameLengths (*shared.sources, whole.sources) &&
                             shared.analysis->hash == whole.analysis.hash;
    stored.sources = keepSources ? shared.sources : std::make_shared<const std::vector<Source>> (whole.sources);
    if (keepSources)
        stored.sourcesPiece = shared.sourcesPiece;
    stored.analysis = keepSources ? shared.analysis : std::make_shared<const TrackDna> (whole.analysis);
    const bool keepCandidates = shared.candidates && sameCandidates (*shared.candidates, whole.candidates);
    stored.candidates =
        keepCandidates ? shared.candidates : std::make_shared<const std::vector<Composition>> (whole.candidates);

    auto rest = std::make_shared<SessionState>();
    rest->composition = whole.composition;
    rest->hasResult = whole.hasResult;
    rest->seed = whole.seed;
    rest->tonicOverride = whole.tonicOverride;
    rest->tempoOverride = whole.tempoOverride;
    rest->sourcesAvailable = whole.sourcesAvailable;
    rest->selectedCandidate = whole.selectedCandidate;
    rest->intent = whole.intent;
    stored.rest = std::move (rest);
    // The other fields are not compared here. An offered encoding is reused only when both heavy
    // parts survived, and sharedParts offers one only for shareEverything.
    if (shared.encoded && keepSources && keepCandidates)
    {
        stored.encoded = shared.encoded;
        stored.text = shared.text;
    }
    // A state that already got its text from shared parts is not encoded again. With encodeNow
    // false, the text stays empty until the envelope's walk reaches the entry.
    if (encodeNow && stored.text.empty())
        encodeState (whole, stored, isCancelled);
    return stored;
}

SessionState assembleState (const StoredState& stored)
{
    SessionState state = *stored.rest;
    state.sources = *stored.sources;
    state.analysis = *stored.analysis;
    state.candidates = *stored.candidates;
    return state;
}

std::uint64_t estimateSourcesSize (const std::vector<Source>& sources)
{
    std::uint64_t total = 0;
    for (const auto& source : sources)
        total += noteBytes * source.notes.size() + frameBytes * source.features.size() +
                 controlBytes * source.controls.size() + shortHopFrameBytes * source.shortHopOnsets.size();
    return total;
}

std::uint64_t estimateCandidatesSize (const std::vector<Composition>& candidates)
{
    std::uint64_t total = 0;
    for (const auto& candidate : candidates)
        for (const auto& role : candidate.roles)
            total += noteBytes * role.notes.size() + controlBytes * role.controls.size();
    return total;
}

std::uint64_t estimateStateSize (const SessionState& state)
{
    return estimateSourcesSize (state.sources) + estimateCandidatesSize (state.candidates);
}

} // namespace quorelle
