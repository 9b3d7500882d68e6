#pragma once

#include <simdjson.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorelle
{

// The deepest nesting a stored document may have. The session JSON needs seven
// levels; the margin leaves room for keys a later version may add.
inline constexpr std::size_t maxJsonNestingDepth = 64;

// One parsed JSON text. simdjson rejects what juce::JSON::parse lets through:
// nesting beyond the depth limit, leading zeros, integers beyond 64 bits and
// invalid UTF-8, and it does not recurse, so deep input cannot exhaust the stack.
// The elements handed out live as long as this object.
class JsonDocument
{
public:
    JsonDocument() = default;
    JsonDocument (const JsonDocument&) = delete;
    JsonDocument& operator= (const JsonDocument&) = delete;

    // `text` must be followed by simdjson::SIMDJSON_PADDING readable bytes when
    // `textIsPadded` is true; otherwise it is copied first. Returns the root, or
    // nothing when the text is not one valid JSON value.
    std::optional<simdjson::dom::element> parse (std::string_view text, bool textIsPadded);

private:
    simdjson::dom::parser parser;
};

} // namespace quorelle
