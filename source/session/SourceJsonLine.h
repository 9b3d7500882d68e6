#pragma once

#include "engine/records/SourceRecords.h"
#include "engine/support/Checks.h"
#include "engine/support/HelperThreads.h"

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
// infinite or not a number throws nonFiniteSessionValueMessage. `isCancelled` is
// tested every 1024 feature rows and throws "Cancelled" once it holds; the
// sources are written on up to `threads` threads at once (0: one per core, up
// to 8), the helpers started through `startThread` (empty: std::thread). A
// helper that cannot start leaves its sources to the others; the same text
// comes out however many threads wrote it.
void appendSourceJsonLine (std::string& text, const Source& source, const CancelTest& isCancelled = {});
std::string writeSourcesJsonLine (const std::vector<Source>& sources, const CancelTest& isCancelled = {},
                                  unsigned threads = 0, const StartThread& startThread = {});

} // namespace quorelle
