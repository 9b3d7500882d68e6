#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quorelle
{

// Writes a JSON tree of juce::var values over several lines, laid out as JUCE's
// own multi-line JSON writer lays it out (two spaces per level, "key": value,
// an empty array as [], an empty object as an opening and a closing line), but
// with every value written as writeJsonLine writes it: locale-free numbers that
// read back to the same bits, and text escaped to plain ASCII. Lines end in
// `newLine`; the last line has no ending, as in JUCE's text. A double that is
// infinite or not a number throws nonFiniteSessionValueMessage.
std::string writeJsonText (const juce::var& value, const char* newLine = "\r\n");

} // namespace quorelle
