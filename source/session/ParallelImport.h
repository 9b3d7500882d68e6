#pragma once

#include "engine/records/SourceRecords.h"
#include "engine/support/Checks.h"
#include "engine/support/ParallelFor.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quorelle
{

using ImportOne = std::function<Source (int index, const CancelTest&)>;

// Imports `count` files, one chunk of `parallel` each (the controller's pool;
// empty imports them one after the other here), with exactly the outcome of
// importing them one after the other: the sources in file order, or the
// failure of the first file that fails (files after it are abandoned through
// their cancellation test, and their own failures never show). `isCancelled`
// reaches every running import; `imported` is called with the number of files
// done so far, from the thread that finished one, never twice at once.
std::vector<Source> importInParallel (int count, const ImportOne& importOne, const CancelTest& isCancelled,
                                      const std::function<void (int done)>& imported, const ParallelFor& parallel);

} // namespace quorelle
