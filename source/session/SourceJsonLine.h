#pragma once

#include "engine/records/SourceRecords.h"

#include <string>
#include <vector>

namespace quorelle
{

// The source objects of the session JSON written straight to one line of text,
// in the key order and value forms of the tree that writeSessionJson builds,
// except that every single-precision field (the level overview, the onset
// histogram and the frame values after the time) is written in the shortest
// form that reads back to the same float (appendJsonFloat). The text holds the
// objects separated by commas, without the enclosing brackets. A value that is
// infinite or not a number throws nonFiniteSessionValueMessage.
void appendSourceJsonLine (std::string& text, const Source& source);
std::string writeSourcesJsonLine (const std::vector<Source>& sources);

} // namespace quorelle
