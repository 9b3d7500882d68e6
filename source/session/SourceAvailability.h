#pragma once

#include "engine/records/SessionState.h"
#include "engine/support/Checks.h"
#include "engine/support/HelperThreads.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quorelle
{

// True exactly when `path` names a regular file of at most 256 MiB whose SHA-256
// is `hash`. Anything else is unavailable at once, never waited on: a FIFO, a
// device such as /dev/zero, a directory, a symlink loop, a path that is absolute
// only on Windows. At most 256 MiB + 1 bytes are read, whatever the file claims,
// and the cancellation test is polled while reading ("Cancelled" when it holds).
bool isSourceFileUnchanged (const juce::String& path, const juce::String& hash, const CancelTest& isCancelled);

// The bytes of files just found unchanged, for the sources `wanted` picks: the
// very bytes whose hash matched, so that what is made of them is the saved
// content even if the file is replaced meanwhile. `take` is called once per
// such file, on the thread that checked it (several at once for different
// files), and the bytes are let go when it returns; it may throw only
// "Cancelled". A file whose bytes find no memory is checked as if not wanted.
struct CheckedFileBytes
{
    std::function<bool (const Source&)> wanted;
    std::function<void (const juce::String& path, const juce::String& hash, const juce::MemoryBlock& bytes)> take;
};

// Sets `available` of every source of every state, and each state's
// sourcesAvailable, by checking each distinct (path, hash) once: a history state
// that holds the same file gets the same answer as the current one, so stepping
// back can never make a missing file usable again. The files are checked in
// parallel, at most one per hardware thread; the answers land in source order.
void markSourceAvailability (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                             const CheckedFileBytes& bytesOfUnchanged = {});

// Starts a helper thread running `work`; throws a std::exception when the
// system has no thread to give (StartThread).
using StartHelperThread = StartThread;

// The same on at most `threads` threads (0: one per hardware thread), the
// helpers started through `startHelper` (empty: std::thread). A helper that
// cannot be started is done without: the checks finish on the helpers already
// running and on the calling thread, with the same answers.
void markSourceAvailability (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                             const StartHelperThread& startHelper, unsigned threads = 0,
                             const CheckedFileBytes& bytesOfUnchanged = {});

} // namespace quorelle
