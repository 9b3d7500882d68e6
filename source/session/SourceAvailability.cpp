#include "session/SourceAvailability.h"

#include "engine/support/HelperThreads.h"
#include "engine/support/Sha256.h"
#include "engine/support/SourceFile.h"
#include "folders/FileDescriptor.h"
#include "session/StoredSourcePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quorelle
{
namespace
{
// A cancel is seen within about a millisecond of hashing.
constexpr std::size_t readChunkBytes = std::size_t { 1 } << 20;

// The SHA-256 of everything `fd` gives, as lower-case hex; empty when the file
// holds more than 256 MiB or a read fails. Reads at most 256 MiB + 1 bytes.
juce::String hashOfBoundedFile (int fd, std::int64_t expectedBytes, const CancelTest& isCancelled)
{
    Sha256 sha;
    std::unique_ptr<char[]> buffer (new char[readChunkBytes]);
    std::int64_t total = 0;
    for (;;)
    {
        throwIfCancelled (isCancelled);
        const auto wanted = std::min<std::int64_t> (static_cast<std::int64_t> (readChunkBytes), maxSourceBytes + 1 - total);
        const auto got = ::read (fd, buffer.get(), static_cast<std::size_t> (wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        total += got;
        if (total > maxSourceBytes)
            return {};
        sha.add (buffer.get(), static_cast<std::size_t> (got));
    }
    // A file that grew or shrank while it was read is not the file that was saved.
    if (total != expectedBytes)
        return {};
    return sha.hexDigest();
}

using FileKey = std::pair<juce::String, juce::String>; // path, hash

// Answers for `keys`, in their order, from at most `threads` threads.
std::vector<char> checkInParallel (const std::vector<FileKey>& keys, const CancelTest& isCancelled,
                                   const StartHelperThread& startHelper, unsigned threads)
{
    std::vector<char> answers (keys.size(), 0);
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> cancelled { false };
    const auto checkUntilDone = [&]
    {
        for (auto index = next++; index < keys.size() && ! cancelled; index = next++)
        {
            try
            {
                answers[index] = isSourceFileUnchanged (keys[index].first, keys[index].second, isCancelled) ? 1 : 0;
            }
            catch (const std::runtime_error& error)
            {
                if (juce::String (error.what()) == cancelledMessage)
                    cancelled = true;
            }
            catch (const std::exception&)
            {
                // Out of memory for a read buffer: the file counts as unavailable.
            }
        }
    };

    // A helper that cannot start (many instances restoring at once, a thread
    // or memory limit) leaves the rest to the helpers running and this thread.
    runOnThreads (std::min<std::size_t> (keys.size(), threads == 0 ? hardwareThreads() : threads), checkUntilDone,
                  startHelper);

    if (cancelled)
        throw std::runtime_error (cancelledMessage);
    return answers;
}
} // namespace

bool isSourceFileUnchanged (const juce::String& path, const juce::String& hash, const CancelTest& isCancelled)
{
    // JUCE would resolve a Windows path against the working folder.
    if (isForeignAbsolutePath (path) || ! juce::File::isAbsolutePath (path))
        return false;
    // Non-blocking, so that a FIFO without a writer opens at once instead of
    // waiting; the type is checked on the open file, so it cannot be swapped
    // between the check and the read.
    FileDescriptor file (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return false;
    struct stat info {};
    if (::fstat (file.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxSourceBytes)
        return false;
    const auto actual = hashOfBoundedFile (file.get(), static_cast<std::int64_t> (info.st_size), isCancelled);
    return actual.isNotEmpty() && actual == hash;
}

void markSourceAvailability (const std::vector<SessionState*>& states, const CancelTest& isCancelled)
{
    markSourceAvailability (states, isCancelled, {});
}

void markSourceAvailability (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                             const StartHelperThread& startHelper, unsigned threads)
{
    std::map<FileKey, std::size_t> indexOfKey;
    std::vector<FileKey> keys;
    for (const auto* state : states)
        for (const auto& source : state->sources)
        {
            FileKey key { source.path, source.hash };
            if (indexOfKey.emplace (key, keys.size()).second)
                keys.push_back (std::move (key));
        }

    const auto answers = checkInParallel (keys, isCancelled, startHelper, threads);

    for (auto* state : states)
    {
        state->sourcesAvailable = true;
        for (auto& source : state->sources)
        {
            source.available = answers[indexOfKey.at ({ source.path, source.hash })] != 0;
            state->sourcesAvailable = state->sourcesAvailable && source.available;
        }
    }
}

} // namespace quorelle
