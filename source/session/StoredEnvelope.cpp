#include "session/StoredEnvelope.h"

#include "session/SessionEnvelope.h"

#include <string>

namespace quorelle
{
namespace
{
// Base64 text and hex digits need no escaping, so the one-line JSON is put
// together directly instead of through a tree of several megabytes of strings.
void appendString (std::string& text, const juce::String& value)
{
    text += '"';
    text.append (value.toRawUTF8(), value.getNumBytesAsUTF8());
    text += '"';
}

void appendHistory (std::string& text, const std::deque<StoredState>& history, HistoryBudget& budget)
{
    auto kept = history.size();
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry)
    {
        const auto& encoded = *entry->encoded;
        if (budget.compressedBytes + encoded.compressedBytes > maxWrittenCompressedBytes ||
            budget.jsonBytes + encoded.jsonBytes > maxEnvelopeJsonBytes)
            break;
        budget.compressedBytes += encoded.compressedBytes;
        budget.jsonBytes += encoded.jsonBytes;
        --kept;
    }
    text += '[';
    for (auto i = kept; i < history.size(); ++i)
    {
        if (i > kept)
            text += ',';
        appendString (text, history[i].encoded->base64);
    }
    text += ']';
}
} // namespace

juce::MemoryBlock writeStoredEnvelope (const EncodedState& payload, const std::deque<StoredState>& undoHistory,
                                       const std::deque<StoredState>& redoHistory)
{
    HistoryBudget budget { payload.compressedBytes, payload.jsonBytes };
    std::string text;
    text.reserve (static_cast<std::size_t> (payload.base64.getNumBytesAsUTF8()) + 256);
    text += "{\"encoding\":";
    appendString (text, sessionEnvelopeEncoding);
    text += ",\"payload\":";
    appendString (text, payload.base64);
    text += ",\"sha256\":";
    appendString (text, payload.sha256);
    text += ",\"undo\":";
    appendHistory (text, undoHistory, budget);
    text += ",\"redo\":";
    appendHistory (text, redoHistory, budget);
    text += '}';
    require (text.size() <= maxEnvelopeBytes, envelopeTooLargeToWriteMessage);
    return juce::MemoryBlock (text.data(), text.size());
}

} // namespace quorelle
