#include "session/JsonLineWriter.h"

#include "engine/support/Checks.h"
#include "session/JsonTreeBuilding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorelle
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xfffd;
constexpr juce::juce_wchar lastCodePoint = 0x10ffff;

// A number as to_chars wrote it, with ".0" where it has neither a point nor an
// exponent, so that it reads back as a real.
void appendRealForm (std::string& text, std::string_view digits)
{
    // One pass by hand: these texts are a few characters long and there are
    // hundreds of thousands of them in a session.
    std::size_t exponent = digits.size();
    bool point = false;
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        if (digits[i] == '.')
            point = true;
        else if (digits[i] == 'e')
        {
            exponent = i;
            break;
        }
    }
    if (point)
    {
        text.append (digits.data(), digits.size());
        return;
    }
    std::array<char, 40> formed {};
    std::memcpy (formed.data(), digits.data(), exponent);
    formed[exponent] = '.';
    formed[exponent + 1] = '0';
    std::memcpy (formed.data() + exponent + 2, digits.data() + exponent, digits.size() - exponent);
    text.append (formed.data(), digits.size() + 2);
}

// The reader parses a real as the nearest double and narrows that to float.
// The shortest text of a float names a decimal inside the float's rounding
// interval, and the double nearest to it stays inside too, except when the
// decimal lies within half a double step of the interval's edge: the double is
// then the edge itself, a tie that rounding to even settles against a float
// whose last bit is odd. Among all finite floats that happens to exactly these
// magnitudes (found, and the list proven complete, by trying every float);
// they are written as their exact double instead.
constexpr std::uint32_t floatsShortestTextMisses[] = {
    0x15ae43fd, // 7.038531e-26, which would read back as the next float up
};

bool shortestTextReadsBack (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    const auto magnitude = bits & 0x7fffffffu;
    for (const auto miss : floatsShortestTextMisses)
        if (magnitude == miss)
            return false;
    return true;
}

void appendInteger (std::string& text, juce::int64 value)
{
    std::array<char, 24> digits {};
    const auto end = std::to_chars (digits.data(), digits.data() + digits.size(), value).ptr;
    text.append (digits.data(), end);
}

void appendEscapedUnit (std::string& text, unsigned unit)
{
    static constexpr char hex[] = "0123456789abcdef";
    const char escaped[] = {
        '\\', 'u', hex[(unit >> 12) & 0xf], hex[(unit >> 8) & 0xf], hex[(unit >> 4) & 0xf], hex[unit & 0xf]
    };
    text.append (escaped, sizeof (escaped));
}

bool isSurrogate (juce::juce_wchar c) noexcept
{
    return c >= 0xd800 && c <= 0xdfff;
}

} // namespace

void appendJsonString (std::string& text, const juce::String& value)
{
    text.push_back ('"');
    for (auto p = value.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        switch (c)
        {
        case '"':
            text.append ("\\\"");
            break;
        case '\\':
            text.append ("\\\\");
            break;
        case '\b':
            text.append ("\\b");
            break;
        case '\f':
            text.append ("\\f");
            break;
        case '\n':
            text.append ("\\n");
            break;
        case '\r':
            text.append ("\\r");
            break;
        case '\t':
            text.append ("\\t");
            break;
        default:
            if (c >= 32 && c < 127)
            {
                text.push_back (static_cast<char> (c));
                break;
            }
            // A code point no JSON reader accepts (a lone surrogate from a
            // damaged file name) would make the whole session unreadable.
            if (isSurrogate (c) || c > lastCodePoint)
                c = replacementCharacter;
            if (c > 0xffff)
            {
                const auto offset = static_cast<unsigned> (c) - 0x10000;
                appendEscapedUnit (text, 0xd800 + (offset >> 10));
                appendEscapedUnit (text, 0xdc00 + (offset & 0x3ff));
            }
            else
            {
                appendEscapedUnit (text, static_cast<unsigned> (c));
            }
            break;
        }
    }
    text.push_back ('"');
}

namespace
{
void appendValue (std::string& text, const juce::var& value);

void appendArray (std::string& text, const juce::Array<juce::var>& array)
{
    text.push_back ('[');
    bool first = true;
    for (const auto& element : array)
    {
        if (! first)
            text.push_back (',');
        first = false;
        appendValue (text, element);
    }
    text.push_back (']');
}

void appendObject (std::string& text, juce::DynamicObject& object)
{
    text.push_back ('{');
    bool first = true;
    for (const auto& property : object.getProperties())
    {
        if (! first)
            text.push_back (',');
        first = false;
        appendJsonString (text, property.name.toString());
        text.push_back (':');
        appendValue (text, property.value);
    }
    text.push_back ('}');
}

void appendValue (std::string& text, const juce::var& value)
{
    if (value.isString())
        appendJsonString (text, value.toString());
    else if (value.isBool())
        text.append (static_cast<bool> (value) ? "true" : "false");
    else if (value.isInt() || value.isInt64())
        appendInteger (text, static_cast<juce::int64> (value));
    else if (value.isDouble())
    {
        const auto real = static_cast<double> (value);
        require (std::isfinite (real), nonFiniteSessionValueMessage);
        appendJsonReal (text, real);
    }
    else if (const auto* single = dynamic_cast<const JsonFloat*> (value.getObject()))
    {
        require (std::isfinite (single->value), nonFiniteSessionValueMessage);
        appendJsonFloat (text, single->value);
    }
    else if (const auto* array = value.getArray())
        appendArray (text, *array);
    else if (auto* object = value.getDynamicObject())
        appendObject (text, *object);
    else
        text.append ("null");
}
} // namespace

void appendJsonReal (std::string& text, double value)
{
    std::array<char, 32> buffer {};
    const auto end = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value).ptr;
    appendRealForm (text, std::string_view (buffer.data(), static_cast<std::size_t> (end - buffer.data())));
}

void appendJsonFloat (std::string& text, float value)
{
    if (! shortestTextReadsBack (value))
    {
        appendJsonReal (text, static_cast<double> (value));
        return;
    }
    std::array<char, 24> buffer {};
    const auto end = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value).ptr;
    appendRealForm (text, std::string_view (buffer.data(), static_cast<std::size_t> (end - buffer.data())));
}

std::string writeJsonLine (const juce::var& value)
{
    std::string text;
    appendValue (text, value);
    return text;
}

} // namespace quorelle
