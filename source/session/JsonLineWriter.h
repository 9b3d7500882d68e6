#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quorelle
{

inline const char* const nonFiniteSessionValueMessage = "Session holds a value that is not a finite number.";

// Writes a JSON tree of juce::var values as one line of compact JSON text.
// Unlike juce::JSON::toString it is independent of the global locale and writes
// every double in its shortest form that reads back to the same bits, always
// with a decimal point or an exponent so that it reads back as a real (0 as 0.0);
// ints and int64s stay JSON integers and object keys keep their insertion order.
// A double that is infinite or not a number throws nonFiniteSessionValueMessage
// instead of being written as null. Text is escaped to plain ASCII.
std::string writeJsonLine (const juce::var& value);

// One double in that form (no throw: callers test finiteness first).
void appendJsonReal (std::string& text, double value);

// One float in the shortest form that the reader, which parses the nearest
// double and narrows it, turns back into the same float: 0.3f is written 0.3,
// not 0.30000001192092896. The rare float whose shortest text would come back
// one step off through the double is written as its exact double instead.
// No throw: callers test finiteness first.
void appendJsonFloat (std::string& text, float value);

// One string in that escaping, quotes included.
void appendJsonString (std::string& text, const juce::String& value);

} // namespace quorelle
