#include "session/SourceAvailability.h"

#include "engine/support/HelperThreads.h"
#include "engine/support/LargeBuffers.h"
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
#include <new>
#include <optional>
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
// With `keep` (room for `expectedBytes`), the bytes are read into it.
juce::String hashOfBoundedFile (int fd, std::int64_t expectedBytes, char* keep, const CancelTest& isCancelled)
{
    Sha256 sha;
    std::unique_ptr<char[]> buffer (new char[keep != nullptr ? 1 : readChunkBytes]);
    std::int64_t total = 0;
    for (;;)
    {
        throwIfCancelled (isCancelled);
        auto* destination = buffer.get();
        auto room = maxSourceBytes + 1 - total;
        if (keep != nullptr)
        {
            // Into the room while the file holds what it claimed; one byte more
            // shows that it grew.
            destination = total < expectedBytes ? keep + total : buffer.get();
            room = total < expectedBytes ? expectedBytes - total : 1;
        }
        const auto wanted = std::min<std::int64_t> (static_cast<std::int64_t> (readChunkBytes), room);
        const auto got = ::read (fd, destination, static_cast<std::size_t> (wanted));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        total += got;
        if (total > maxSourceBytes || (keep != nullptr && total > expectedBytes))
            return {};
        sha.add (destination, static_cast<std::size_t> (got));
    }
    // A file that grew or shrank while it was read is not the file that was saved.
    if (total != expectedBytes)
        return {};
    return sha.hexDigest();
}

// Room for the whole file, or none when the memory is not there.
std::optional<juce::MemoryBlock> roomForFile (std::int64_t bytes)
{
    try
    {
        std::optional<juce::MemoryBlock> room (std::in_place, static_cast<std::size_t> (bytes), false);
        // Tens of megabytes of fresh memory, filled at once.
        preferHugePages (room->getData(), room->getSize());
        return room;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

// isSourceFileUnchanged, handing the bytes of an unchanged file to `take` when
// it is given.
bool checkSourceFile (const juce::String& path, const juce::String& hash, const CancelTest& isCancelled,
                      const CheckedFileBytes* take)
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
    struct stat info
    {
    };
    if (::fstat (file.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxSourceBytes)
        return false;
    const auto size = static_cast<std::int64_t> (info.st_size);
    auto bytes = take != nullptr ? roomForFile (size) : std::nullopt;
    auto* keep = bytes ? static_cast<char*> (bytes->getData()) : nullptr;
    const auto actual = hashOfBoundedFile (file.get(), size, keep, isCancelled);
    if (actual.isEmpty() || actual != hash)
        return false;
    if (bytes)
        take->take (path, hash, *bytes);
    return true;
}

using FileKey = std::pair<juce::String, juce::String>; // path, hash

// Answers for `keys`, in their order, from at most `threads` threads; the
// bytes of unchanged files whose `bytesWanted` is set go to `bytesOfUnchanged`.
std::vector<char> checkInParallel (const std::vector<FileKey>& keys, const std::vector<char>& bytesWanted,
                                   const CancelTest& isCancelled, const StartHelperThread& startHelper,
                                   unsigned threads, const CheckedFileBytes& bytesOfUnchanged)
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
                const auto* take = bytesWanted[index] != 0 ? &bytesOfUnchanged : nullptr;
                answers[index] = checkSourceFile (keys[index].first, keys[index].second, isCancelled, take) ? 1 : 0;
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
    return checkSourceFile (path, hash, isCancelled, nullptr);
}

void markSourceAvailability (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                             const CheckedFileBytes& bytesOfUnchanged)
{
    markSourceAvailability (states, isCancelled, {}, 0, bytesOfUnchanged);
}

void markSourceAvailability (const std::vector<SessionState*>& states, const CancelTest& isCancelled,
                             const StartHelperThread& startHelper, unsigned threads,
                             const CheckedFileBytes& bytesOfUnchanged)
{
    std::map<FileKey, std::size_t> indexOfKey;
    std::vector<FileKey> keys;
    std::vector<char> bytesWanted;
    for (const auto* state : states)
        for (const auto& source : state->sources)
        {
            FileKey key { source.path, source.hash };
            const auto [found, isNew] = indexOfKey.emplace (key, keys.size());
            if (isNew)
            {
                keys.push_back (std::move (key));
                bytesWanted.push_back (0);
            }
            if (bytesOfUnchanged.wanted && bytesOfUnchanged.wanted (source))
                bytesWanted[found->second] = 1;
        }

    const auto answers = checkInParallel (keys, bytesWanted, isCancelled, startHelper, threads, bytesOfUnchanged);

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
