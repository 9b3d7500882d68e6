#pragma once

#include <juce_core/juce_core.h>
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorelle
{

// Every value of a stored session is read through these checks. Each throws a
// std::runtime_error with its fixed message; nothing is repaired or skipped.

inline const char* const invalidSessionObjectMessage = "Invalid session object.";
inline const char* const invalidNumberMessage = "Invalid numeric session field.";
inline const char* const numberOutOfBoundsMessage = "Session number outside bounds.";
inline const char* const invalidIntegerMessage = "Invalid integer session field.";
inline const char* const integerOutOfBoundsMessage = "Session integer outside bounds.";
inline const char* const invalidBooleanMessage = "Invalid boolean session field.";
inline const char* const invalidArrayMessage = "Invalid session array.";
inline const char* const invalidSeedMessage = "Invalid seed.";

// A value looked up in a document; empty when the key is absent or the value is
// JSON null, which every check refuses unless a default is stated.
using JsonValue = std::optional<simdjson::dom::element>;

// The member `key` of an object; empty when `object` is empty or not an object,
// or when the key is absent or null.
JsonValue jsonMember (const JsonValue& object, const char* key);

// A JSON integer or real, finite and within low..high (both included).
double readJsonNumber (const JsonValue& value, double low, double high);

// A JSON integer (never a real, even a whole one) within low..high.
std::int64_t readJsonInteger (const JsonValue& value, std::int64_t low, std::int64_t high);

bool readJsonBool (const JsonValue& value);

// The same checks for keys that may be absent (or null), which then give `fallback`.
double readOptionalJsonNumber (const JsonValue& value, double low, double high, double fallback);
std::int64_t readOptionalJsonInteger (const JsonValue& value, std::int64_t low, std::int64_t high,
                                      std::int64_t fallback);

// An array of at most `maxElements` elements.
simdjson::dom::array readJsonArray (const JsonValue& value, std::size_t maxElements);
std::size_t readJsonArraySize (const JsonValue& value, std::size_t maxElements);

// The array check against `exactElements`, then the exact length with its own message.
simdjson::dom::array readJsonArrayOfLength (const JsonValue& value, std::size_t exactElements,
                                            const char* wrongLengthMessage);

// A string or a number whose text is 1 to 18 decimal digits.
std::uint64_t readJsonSeed (const JsonValue& value);

// A value's text form, cut to its first `maxCharacters` characters. A string is
// taken as it is, a number or boolean in JUCE's text form, and anything else
// (absent, null, array, object) is empty. Fails only on a string holding U+0000,
// which no stored text may hold.
juce::String readJsonText (const JsonValue& value, int maxCharacters);
juce::String jsonTextForm (const JsonValue& value);

} // namespace quorelle
