#include "release/SupportState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace miravolteks::release
{

const char* const supportStateFileName = "support-v1.txt";
const char* const supportStateLockName = "support-state.lock";
const char* const supportVisibleLockName = "support-visible.lock";

namespace
{
constexpr int fieldCount = 5;

// One line: an optional minus, at least one digit, the line feed. Moves text
// past the line.
std::optional<std::int64_t> takeLine (std::string_view& text)
{
    const auto end = text.find ('\n');
    if (end == std::string_view::npos)
        return std::nullopt;
    const auto line = text.substr (0, end);
    const auto digits = (! line.empty() && line.front() == '-') ? line.substr (1) : line;
    if (digits.empty() || digits.find_first_not_of ("0123456789") != std::string_view::npos)
        return std::nullopt;

    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars (line.data(), line.data() + line.size(), value);
    if (error != std::errc() || stop != line.data() + line.size())
        return std::nullopt;
    text.remove_prefix (end + 1);
    return value;
}

bool readWhole (int descriptor, std::string& bytes, std::size_t limit)
{
    std::array<char, maxSupportStateBytes + 1> buffer {};
    std::size_t total = 0;
    while (total < limit)
    {
        const auto count = ::read (descriptor, buffer.data() + total, limit - total);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        total += static_cast<std::size_t> (count);
    }
    bytes.assign (buffer.data(), total);
    return true;
}

bool writeWhole (int descriptor, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const auto count = ::write (descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t> (count);
    }
    return true;
}

bool syncFolder (const juce::File& folder)
{
    const int descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // Some file systems cannot sync a folder (EINVAL); the rename stands there anyway.
    const bool synced = ::fsync (descriptor) == 0 || errno == EINVAL;
    ::close (descriptor);
    return synced;
}
} // namespace

std::optional<SupportState> parseSupportState (std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > maxSupportStateBytes)
        return std::nullopt;

    std::array<std::int64_t, fieldCount> fields {};
    for (auto& field : fields)
    {
        const auto value = takeLine (bytes);
        if (! value)
            return std::nullopt;
        field = *value;
    }
    if (! bytes.empty())
        return std::nullopt;

    const auto [version, firstSeen, nextDue, lastSeen, dismissed] = fields;
    if (version != 1 || (dismissed != 0 && dismissed != 1) || firstSeen <= 0 || nextDue < firstSeen ||
        lastSeen < firstSeen)
        return std::nullopt;
    return SupportState { firstSeen, nextDue, lastSeen, dismissed == 1 };
}

std::string formatSupportState (const SupportState& state)
{
    std::string text = "1\n";
    for (const auto value : { state.firstSeen, state.nextDue, state.lastSeen })
    {
        std::array<char, 24> digits {};
        const auto result = std::to_chars (digits.data(), digits.data() + digits.size(), value);
        text.append (digits.data(), result.ptr);
        text += '\n';
    }
    text += state.dismissed ? "1\n" : "0\n";
    return text;
}

bool readSupportState (const juce::File& folder, SupportState& state)
{
    const auto path = folder.getChildFile (supportStateFileName).getFullPathName();
    // One descriptor, opened without following a link, answers every question
    // about the file: nothing can be swapped in between a check and the read.
    // O_NONBLOCK: a FIFO planted in the file's place must not stall the message
    // thread in open; fstat then refuses it like any other non-regular file.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
    {
        if (errno != ENOENT)
            return false;
        state = {};
        return true;
    }

    struct stat status
    {
    };
    std::string bytes;
    const bool read = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) &&
                      readWhole (descriptor, bytes, maxSupportStateBytes + 1);
    ::close (descriptor);
    if (! read)
        return false;

    const auto parsed = parseSupportState (bytes);
    if (! parsed)
        return false;
    state = *parsed;
    return true;
}

bool writeSupportState (const juce::File& folder, const SupportState& state)
{
    const auto target = folder.getChildFile (supportStateFileName).getFullPathName();

    struct stat status
    {
    };
    if (::lstat (target.toRawUTF8(), &status) == 0 &&
        (! S_ISREG (status.st_mode) || ::access (target.toRawUTF8(), W_OK) != 0))
        return false;

    std::string temporary = (target + ".tmp-XXXXXX").toStdString();
    const int descriptor = ::mkostemp (temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return false;

    const bool written = writeWhole (descriptor, formatSupportState (state)) && ::fsync (descriptor) == 0;
    const bool closed = ::close (descriptor) == 0;
    if (! written || ! closed || ::rename (temporary.c_str(), target.toRawUTF8()) != 0)
    {
        ::unlink (temporary.c_str());
        return false;
    }
    return syncFolder (folder);
}

} // namespace miravolteks::release
