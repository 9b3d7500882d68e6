/*
 * Reads typed values out of a parsed simdjson tree and throws through require, each failure with
 * its own fixed message, when a value has the wrong type or lies outside its bounds. jsonMember
 * looks a key up and turns a missing key or a JSON null into an empty JsonValue. Each reader tests
 * the element's type tag before it takes the value with value_unsafe, so that unchecked accessor
 * is reached only for the type just tested. The optional readers fall back only when the value is
 * empty, and every array reader goes through readJsonArray's size check.
 */
#include "session/JsonChecks.h"

#include "engine/support/Checks.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace quorelle
{
namespace
{
using simdjson::dom::element_type;

// Eighteen digits allow at most 999,999,999,999,999,999, which is below 2^64, so from_chars into a
// uint64 cannot overflow.
constexpr std::size_t maxSeedDigits = 18;

bool isNumber (element_type type) noexcept
{
    return type == element_type::INT64 || type == element_type::UINT64 || type == element_type::DOUBLE;
}

// Twenty-four characters hold any 64-bit integer's decimal form, sign included. to_chars ignores
// the locale.
template <typename Integer>
juce::String decimalText (Integer value)
{
    std::array<char, 24> digits {};
    const auto end = std::to_chars (digits.data(), digits.data() + digits.size(), value).ptr;
    return juce::String (digits.data(), static_cast<size_t> (end - digits.data()));
}

// Empty text passes, so callers must test for emptiness themselves, as readJsonSeed does.
bool allDecimalDigits (std::string_view text) noexcept
{
    for (const auto c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
} // namespace

JsonValue jsonMember (const JsonValue& object, const char* key)
{
    if (! object || object->type() != element_type::OBJECT)
        return std::nullopt;
    simdjson::dom::element member;
    // An explicit null is treated like a missing key, so the optional readers give their fallback
    // for it.
    if (object->get_object().value_unsafe().at_key (key).get (member) != simdjson::SUCCESS ||
        member.type() == element_type::NULL_VALUE)
        return std::nullopt;
    return member;
}

double readJsonNumber (const JsonValue& value, double low, double high)
{
    // Integer elements pass too; get_double widens them.
    require (value && isNumber (value->type()), invalidNumberMessage);
    const auto number = value->get_double().value_unsafe();
    require (std::isfinite (number) && number >= low && number <= high, numberOutOfBoundsMessage);
    return number;
}

std::int64_t readJsonInteger (const JsonValue& value, std::int64_t low, std::int64_t high)
{
    // An empty value is given the null tag, so it fails the type test with the integer message and
    // is never dereferenced.
    const auto type = value ? value->type() : element_type::NULL_VALUE;
    require (type == element_type::INT64 || type == element_type::UINT64, invalidIntegerMessage);
    // An integer above the signed 64-bit range lies outside every bound.
    require (type == element_type::INT64, integerOutOfBoundsMessage);
    const auto integer = value->get_int64().value_unsafe();
    require (integer >= low && integer <= high, integerOutOfBoundsMessage);
    return integer;
}

double readOptionalJsonNumber (const JsonValue& value, double low, double high, double fallback)
{
    // Only an empty value gives the fallback. A value that is present but wrong still throws, so a
    // string "0.5" fails where a missing key would give `fallback`.
    return value ? readJsonNumber (value, low, high) : fallback;
}

std::int64_t readOptionalJsonInteger (const JsonValue& value, std::int64_t low, std::int64_t high,
                                      std::int64_t fallback)
{
    return value ? readJsonInteger (value, low, high) : fallback;
}

bool readJsonBool (const JsonValue& value)
{
    require (value && value->type() == element_type::BOOL, invalidBooleanMessage);
    return value->get_bool().value_unsafe();
}

simdjson::dom::array readJsonArray (const JsonValue& value, std::size_t maxElements)
{
    require (value && value->type() == element_type::ARRAY, invalidArrayMessage);
    auto array = value->get_array().value_unsafe();
    // size() saturates at 0xFFFFFF, which is still above every maximum.
    require (array.size() <= maxElements, invalidArrayMessage);
    return array;
}

std::size_t readJsonArraySize (const JsonValue& value, std::size_t maxElements)
{
    return readJsonArray (value, maxElements).size();
}

simdjson::dom::array readJsonArrayOfLength (const JsonValue& value, std::size_t exactElements,
                                            const char* wrongLengthMessage)
{
    // The exact count doubles as the maximum. With 5 expected, an array of 6 fails with
    // invalidArrayMessage and an array of 4 fails with `wrongLengthMessage`.
    auto array = readJsonArray (value, exactElements);
    require (array.size() == exactElements, wrongLengthMessage);
    return array;
}

std::uint64_t readJsonSeed (const JsonValue& value)
{
    require (value.has_value(), invalidSeedMessage);
    juce::String text;
    // Integers become plain decimal text, so -5 becomes "-5" and the digit test refuses it. A
    // boolean, array or object leaves the text empty and is refused.
    switch (value->type())
    {
    case element_type::STRING:
        text = jsonTextForm (value);
        break;
    case element_type::INT64:
        text = decimalText (value->get_int64().value_unsafe());
        break;
    case element_type::UINT64:
        text = decimalText (value->get_uint64().value_unsafe());
        break;
    default:
        break; // a real's text always holds a point or an exponent
    }
    const std::string_view digits (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // Leading zeros in a string pass: "007" reads as 7.
    require (! digits.empty() && digits.size() <= maxSeedDigits && allDecimalDigits (digits), invalidSeedMessage);
    std::uint64_t seed = 0;
    // The checks above leave from_chars nothing it can refuse.
    std::from_chars (digits.data(), digits.data() + digits.size(), seed);
    return seed;
}

juce::String jsonTextForm (const JsonValue& value)
{
    if (! value)
        return {};
    switch (value->type())
    {
    case element_type::STRING:
    {
        const auto text = value->get_string().value_unsafe();
        // JUCE's strings end at a null character: the text would be cut and
        // the cut form checked in place of what the file holds.
        require (text.find ('\0') == std::string_view::npos, invalidSessionObjectMessage);
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }
    case element_type::INT64:
        return decimalText (value->get_int64().value_unsafe());
    case element_type::UINT64:
        return decimalText (value->get_uint64().value_unsafe());
    case element_type::DOUBLE:
        // Reals and booleans take JUCE's own text form.
        return juce::var (value->get_double().value_unsafe()).toString();
    case element_type::BOOL:
        return juce::var (value->get_bool().value_unsafe()).toString();
    case element_type::ARRAY:
    case element_type::OBJECT:
    case element_type::NULL_VALUE:
        break;
    }
    return {};
}

juce::String readJsonText (const JsonValue& value, int maxCharacters)
{
    auto text = jsonTextForm (value);
    // The length is counted in characters, so with maxCharacters 3 the text "abcdef" becomes
    // "abc".
    return text.length() > maxCharacters ? text.substring (0, maxCharacters) : text;
}

} // namespace quorelle
