/*
 * Reads, checks and writes the small text file that holds the support reminder's schedule, always
 * relative to a folder descriptor the caller has already checked. parseSupportState and
 * formatSupportState convert between the five-line text and SupportState. readSupportState opens
 * the file without following a link, reads at most one byte past the size limit and parses what it
 * got. writeSupportState refuses an entry that is not a regular, writable file and then replaces
 * the file whole through replaceFileIn.
 */
#include "release/SupportState.h"

#include "folders/FolderFiles.h"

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
// The lines in file order: version, firstSeen, nextDue, lastSeen, dismissed.
constexpr int fieldCount = 5;

// One line: an optional minus, at least one digit, the line feed. Moves text
// past the line.
std::optional<std::int64_t> takeLine (std::string_view& text)
{
    const auto end = text.find ('\n');
    // A last line without its line feed is refused, so a truncated file never parses.
    if (end == std::string_view::npos)
        return std::nullopt;
    const auto line = text.substr (0, end);
    const auto digits = (! line.empty() && line.front() == '-') ? line.substr (1) : line;
    // The character check runs before from_chars so that a plus sign, spaces or an empty line are
    // refused; "-" alone leaves no digits and fails here too.
    if (digits.empty() || digits.find_first_not_of ("0123456789") != std::string_view::npos)
        return std::nullopt;

    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars (line.data(), line.data() + line.size(), value);
    // A value beyond 64 bits makes from_chars report an error and is refused, never clamped.
    if (error != std::errc() || stop != line.data() + line.size())
        return std::nullopt;
    text.remove_prefix (end + 1);
    return value;
}

bool readWhole (int descriptor, std::string& bytes, std::size_t limit)
{
    // One byte more than the largest valid file, so a caller passing maxSupportStateBytes + 1 can
    // tell an oversized file from one that just fits.
    std::array<char, maxSupportStateBytes + 1> buffer {};
    std::size_t total = 0;
    while (total < limit)
    {
        // Short reads go on until the limit or end of file; an interrupted read is retried.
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
} // namespace

std::optional<SupportState> parseSupportState (std::string_view bytes)
{
    // An empty file is malformed, not the zero state; only a missing file gives that.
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
    // Bytes after the fifth line make the whole file invalid.
    if (! bytes.empty())
        return std::nullopt;

    const auto [version, firstSeen, nextDue, lastSeen, dismissed] = fields;
    // For example firstSeen 100 with nextDue 50 is refused, as is any dismissed other than 0 or 1.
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
        // Twenty characters hold any 64-bit value with its sign, so 24 always leaves to_chars
        // room.
        std::array<char, 24> digits {};
        const auto result = std::to_chars (digits.data(), digits.data() + digits.size(), value);
        text.append (digits.data(), result.ptr);
        text += '\n';
    }
    text += state.dismissed ? "1\n" : "0\n";
    return text;
}

bool readSupportState (int folder, SupportState& state)
{
    // One descriptor, opened without following a link, answers every question
    // about the file: nothing can be swapped in between a check and the read.
    // It does not wait on a FIFO planted in the file's place, which fstat then
    // refuses like any other non-regular file.
    const auto file = quorelle::openFileIn (folder, supportStateFileName);
    if (! file)
    {
        // Any open error other than a missing file is a failure, so the caller acts on nothing.
        if (errno != ENOENT)
            return false;
        // The zeroed state has firstSeen 0, which SupportStore treats as the first run.
        state = {};
        return true;
    }

    struct stat status
    {
    };
    std::string bytes;
    if (::fstat (file.get(), &status) != 0 || ! S_ISREG (status.st_mode) ||
        ! readWhole (file.get(), bytes, maxSupportStateBytes + 1))
        return false;

    const auto parsed = parseSupportState (bytes);
    if (! parsed)
        return false;
    state = *parsed;
    return true;
}

bool writeSupportState (int folder, const SupportState& state)
{
    struct stat status
    {
    };
    // An absent entry passes and is created by the replacement; AT_SYMLINK_NOFOLLOW makes a link
    // show as a link, refused as non-regular.
    if (::fstatat (folder, supportStateFileName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        (! S_ISREG (status.st_mode) || ::faccessat (folder, supportStateFileName, W_OK, 0) != 0))
        return false;

    const auto text = formatSupportState (state);
    // Only a complete replacement counts; any other outcome gives false.
    return quorelle::replaceFileIn (folder, supportStateFileName, text.data(), text.size(),
                                    quorelle::ReplacementAccess::ownerOnly) == quorelle::ReplacementOutcome::replaced;
}

} // namespace miravolteks::release
