#include "session/StoredEnvelope.h"

#include "session/SessionEnvelope.h"

#include <string_view>
#include <vector>

namespace quorelle
{
namespace
{
// Base64 text and hex digits need no escaping, so the one-line JSON is put
// together directly instead of through a tree of several megabytes of strings.
void appendString (std::string& text, std::string_view value)
{
    text += '"';
    text.append (value.data(), value.size());
    text += '"';
}

// The number of newest entries that fit, raising the budget by what they use.
// An entry not encoded yet is encoded here, once, to learn its sizes.
std::size_t fittingEntries (std::deque<StoredState>& history, HistoryBudget& budget, const CancelTest& isCancelled)
{
    std::size_t fitting = 0;
    for (auto entry = history.rbegin(); entry != history.rend(); ++entry, ++fitting)
    {
        if (! entry->encoded)
            encodeState (assembleState (*entry), *entry, isCancelled);
        const auto& encoded = *entry->encoded;
        if (budget.compressedBytes + encoded.compressedBytes > maxWrittenCompressedBytes ||
            budget.jsonBytes + encoded.jsonBytes > maxEnvelopeJsonBytes)
            break;
        budget.compressedBytes += encoded.compressedBytes;
        budget.jsonBytes += encoded.jsonBytes;
    }
    return fitting;
}

struct Placed
{
    StoredState* state;
    std::size_t offset;
    std::size_t length;
};

// The index of the oldest entry written; every written entry gets its text,
// the others lose theirs.
std::size_t prepareHistory (std::deque<StoredState>& history, HistoryBudget& budget, const CancelTest& isCancelled)
{
    const auto first = history.size() - fittingEntries (history, budget, isCancelled);
    for (std::size_t i = 0; i < history.size(); ++i)
    {
        auto& entry = history[i];
        if (i < first)
            entry.text = {};
        else if (entry.text.empty())
            encodeState (assembleState (entry), entry, isCancelled);
    }
    return first;
}

std::size_t historyTextBytes (const std::deque<StoredState>& history, std::size_t first)
{
    std::size_t bytes = 2; // the brackets
    for (auto i = first; i < history.size(); ++i)
        bytes += history[i].text.length + 3; // quotes and comma
    return bytes;
}

void appendHistory (std::string& text, std::deque<StoredState>& history, std::size_t first, std::vector<Placed>& placed)
{
    text += '[';
    for (auto i = first; i < history.size(); ++i)
    {
        auto& entry = history[i];
        if (i > first)
            text += ',';
        text += '"';
        placed.push_back ({ &entry, text.size(), entry.text.length });
        text.append (entry.text.view());
        text += '"';
    }
    text += ']';
}
} // namespace

std::shared_ptr<const std::string> writeStoredEnvelope (StoredState& current, std::deque<StoredState>& undoHistory,
                                                        std::deque<StoredState>& redoHistory,
                                                        const CancelTest& isCancelled)
{
    HistoryBudget budget { current.encoded->compressedBytes, current.encoded->jsonBytes };
    const auto firstUndo = prepareHistory (undoHistory, budget, isCancelled);
    const auto firstRedo = prepareHistory (redoHistory, budget, isCancelled);

    // Sized once, with room for the keys: the text is kept as long as it is the
    // saved envelope, and a string that outgrew its reserve would double.
    constexpr std::size_t keysAndDigestBytes = 256;
    std::string text;
    text.reserve (keysAndDigestBytes + current.text.length + historyTextBytes (undoHistory, firstUndo) +
                  historyTextBytes (redoHistory, firstRedo));
    std::vector<Placed> placed;
    text += "{\"encoding\":";
    appendString (text, sessionEnvelopeEncoding);
    text += ",\"payload\":\"";
    placed.push_back ({ &current, text.size(), current.text.length });
    text.append (current.text.view());
    text += "\",\"sha256\":";
    appendString (text, current.encoded->sha256.toRawUTF8());
    text += ",\"undo\":";
    appendHistory (text, undoHistory, firstUndo, placed);
    text += ",\"redo\":";
    appendHistory (text, redoHistory, firstRedo, placed);
    text += '}';
    require (text.size() <= maxEnvelopeBytes, envelopeTooLargeToWriteMessage);

    auto envelope = std::make_shared<const std::string> (std::move (text));
    for (const auto& place : placed)
        place.state->text = { envelope, place.offset, place.length };
    return envelope;
}

} // namespace quorelle
