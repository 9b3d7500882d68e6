/*
 * Writes and reads the envelope the host stores. Writing compresses the state, hashes the
 * compressed bytes with SHA-256, then adds the undo and the redo history under one budget that the
 * payload has already drawn on. Reading checks the text size and parses it. The "encoding" member
 * then picks the compressed form, which carries a checksum, a payload and both histories, or the
 * plain form, whose payload is the session JSON itself.
 */
#include "session/SessionEnvelope.h"

#include "session/Base64Text.h"
#include "session/JsonChecks.h"
#include "session/JsonDocument.h"
#include "session/JsonLineWriter.h"
#include "session/SessionCompression.h"
#include "session/SessionJsonReader.h"

#include <juce_cryptography/juce_cryptography.h>

#include <string_view>

namespace quorelle
{
namespace
{
juce::String sha256Hex (const void* data, std::size_t size)
{
    return juce::SHA256 (data, size).toHexString();
}

// An absent member, or one of another type, gives an empty view, so a missing "sha256" never
// equals a computed digest and the checksum fails.
std::string_view jsonString (const JsonValue& value)
{
    if (! value || value->type() != simdjson::dom::element_type::STRING)
        return {};
    return value->get_string().value_unsafe();
}

RestoredSession readPlainEnvelope (const JsonValue& root)
{
    // The payload is the session JSON text itself, checked by the SHA-256 of its bytes.
    const auto payloadValue = jsonMember (root, "payload");
    // A string payload is hashed as its characters. Any other value is hashed as the text
    // jsonTextForm gives for it, so the stored checksum must cover that same text.
    const auto payload = payloadValue && payloadValue->type() == simdjson::dom::element_type::STRING
                             ? std::string (jsonString (payloadValue))
                             : jsonTextForm (payloadValue).toStdString();
    require (sha256Hex (payload.data(), payload.size()).toStdString() == jsonString (jsonMember (root, "sha256")),
             plainChecksumMismatchMessage);
    RestoredSession restored;
    restored.state = sessionFromJsonText (payload);
    return restored;
}

// The reader keeps one budget across calls, so the undo array and then the redo array, read by the
// same reader, both draw on what the payload left.
class HistoryReader
{
public:
    explicit HistoryReader (HistoryBudget alreadyUsed) : used (alreadyUsed) {}

    void read (const simdjson::dom::array& entries, std::vector<SessionState>& history, const CancelTest& isCancelled)
    {
        for (const auto entry : entries)
        {
            throwIfCancelled (isCancelled);
            juce::MemoryBlock compressed;
            // The limit is what remains of 6 MiB: a 2 MiB payload and a 1 MiB undo entry leave 3
            // MiB for each later entry.
            require (decodeBase64Strict (jsonString (entry), maxReadCompressedBytes - used.compressedBytes, compressed),
                     invalidHistoryEntryMessage);
            used.compressedBytes += compressed.getSize();
            std::size_t jsonBytes = 0;
            // Damaged and oversized entries share one message. The JSON limit shrinks in the same
            // way as the compressed one.
            history.push_back (readCompressedSession (compressed.getData(), compressed.getSize(),
                                                      maxEnvelopeJsonBytes - used.jsonBytes, invalidHistoryEntryMessage,
                                                      invalidHistoryEntryMessage, &jsonBytes));
            used.jsonBytes += jsonBytes;
        }
    }

private:
    HistoryBudget used;
};

RestoredSession readCompressedEnvelope (const JsonValue& root, const CancelTest& isCancelled)
{
    juce::MemoryBlock payload;
    // Strict decoding caps the payload at 6 MiB, and the checksum covers the decoded gzip bytes,
    // the same bytes the writer hashes.
    require (decodeBase64Strict (jsonString (jsonMember (root, "payload")), maxReadCompressedBytes, payload) &&
                 sha256Hex (payload.getData(), payload.getSize()).toStdString() ==
                     jsonString (jsonMember (root, "sha256")),
             damagedSessionEncodingMessage);

    RestoredSession restored;
    HistoryBudget used;
    // The budget starts with the payload's sizes. The payload is capped at the same totals the
    // histories use, so neither subtraction in HistoryReader can go below zero.
    used.compressedBytes = payload.getSize();
    restored.state =
        readCompressedSession (payload.getData(), payload.getSize(), maxSessionJsonBytes, damagedSessionEncodingMessage,
                               decompressedSessionTooLargeMessage, &used.jsonBytes);

    const auto undo = jsonMember (root, "undo");
    const auto redo = jsonMember (root, "redo");
    const auto isHistory = [] (const JsonValue& value)
    {
        return value && value->type() == simdjson::dom::element_type::ARRAY &&
               value->get_array().value_unsafe().size() <= maxHistoryEntries;
    };
    // Both arrays must be present, and more than 16 entries in either fails before any entry is
    // decoded.
    require (isHistory (undo) && isHistory (redo), invalidHistoryMessage);

    HistoryReader history (used);
    history.read (undo->get_array().value_unsafe(), restored.undoHistory, isCancelled);
    history.read (redo->get_array().value_unsafe(), restored.redoHistory, isCancelled);
    return restored;
}
} // namespace

juce::var encodeHistory (const std::vector<SessionState>& history, HistoryBudget& budget)
{
    juce::Array<juce::var> entries;
    // Walking newest first and inserting each text at the front gives an oldest-first array. With
    // 4.6 MiB used, a 0.3 MiB entry fits (4.9 MiB), and a following 0.2 MiB entry would reach 5.1
    // MiB, which stops the walk.
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
    {
        const auto compressed = compressSessionCounted (*entry);
        if (budget.compressedBytes + compressed.bytes.getSize() > maxWrittenCompressedBytes ||
            budget.jsonBytes + compressed.jsonBytes > maxEnvelopeJsonBytes)
            break;
        budget.compressedBytes += compressed.bytes.getSize();
        budget.jsonBytes += compressed.jsonBytes;
        entries.insert (0, compressed.bytes.toBase64Encoding());
    }
    return juce::var (std::move (entries));
}

juce::MemoryBlock writeSessionEnvelope (const SessionState& state, const std::vector<SessionState>& undoHistory,
                                        const std::vector<SessionState>& redoHistory)
{
    const auto payload = compressSessionCounted (state);
    HistoryBudget budget { payload.bytes.getSize(), payload.jsonBytes };

    // The var holds a reference to the object from here on, so the object is released when
    // keepAlive leaves scope.
    auto* envelope = new juce::DynamicObject();
    const juce::var keepAlive (envelope);
    envelope->setProperty ("encoding", sessionEnvelopeEncoding);
    envelope->setProperty ("payload", payload.bytes.toBase64Encoding());
    envelope->setProperty ("sha256", sha256Hex (payload.bytes.getData(), payload.bytes.getSize()));
    // Undo is encoded before redo against the same budget, so redo entries are the first to lose
    // room.
    envelope->setProperty ("undo", encodeHistory (undoHistory, budget));
    envelope->setProperty ("redo", encodeHistory (redoHistory, budget));

    const auto text = writeJsonLine (keepAlive);
    // This check covers the finished text, including the base64 growth and the JSON around it.
    require (text.size() <= maxEnvelopeBytes, envelopeTooLargeToWriteMessage);
    return juce::MemoryBlock (text.data(), text.size());
}

RestoredSession readSessionEnvelope (const juce::MemoryBlock& envelope, const CancelTest& isCancelled)
{
    require (envelope.getSize() <= maxEnvelopeBytes, envelopeTooLargeMessage);

    JsonDocument document;
    const auto root =
        document.parse (std::string_view (static_cast<const char*> (envelope.getData()), envelope.getSize()), false);
    // Text that is not JSON at all counts as a plain envelope whose checksum fails.
    require (root.has_value(), plainChecksumMismatchMessage);

    // Any other encoding, including none, takes the plain path.
    if (jsonString (jsonMember (root, "encoding")) == sessionEnvelopeEncoding)
        return readCompressedEnvelope (root, isCancelled);
    return readPlainEnvelope (root);
}

} // namespace quorelle
