/*
 * Formats numbers with std::to_chars, which does not consult the locale, so the decimal separator
 * stays a point under any host setting.
 */
#include "ui/workspace/DetailNumbers.h"

#include <charconv>
#include <cmath>

namespace quorelle::ui
{
namespace
{
juce::String charsText (double x, std::chars_format format, int precision)
{
    char digits[400];
    // to_chars writes no terminator, so the string's length is taken from result.ptr.
    const auto result = std::to_chars (digits, digits + sizeof (digits), x, format, precision);
    return juce::String (digits, static_cast<std::size_t> (result.ptr - digits));
}
} // namespace

juce::String fixedText (double x, int decimals)
{
    return charsText (x, std::chars_format::fixed, decimals);
}

juce::String plainText (double x)
{
    return charsText (x, std::chars_format::general, 6);
}

juce::String percentText (double x)
{
    // Scaled to hundredths and rounded to a whole integer before any text is made.
    return juce::String (juce::roundToInt (x * 100.0));
}

} // namespace quorelle::ui
