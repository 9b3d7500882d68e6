#include "session/JsonDocument.h"

namespace quorelle
{

std::optional<simdjson::dom::element> JsonDocument::parse (std::string_view text, bool textIsPadded)
{
    if (text.empty())
        return std::nullopt;
    // Sized for this text alone, so the parser's buffers never outgrow it.
    if (parser.allocate (text.size(), maxJsonNestingDepth) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::element root;
    if (parser.parse (text.data(), text.size(), ! textIsPadded).get (root) != simdjson::SUCCESS)
        return std::nullopt;
    return root;
}

} // namespace quorelle
