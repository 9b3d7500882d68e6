#pragma once

#include <juce_core/juce_core.h>

namespace miravolteks::release
{

// Every UTF-8 byte outside RFC 3986's unreserved set (letters, digits, "-",
// ".", "_", "~") becomes "%" and two upper-case hex digits.
juce::String percentEncode (const juce::String& text);

} // namespace miravolteks::release
