#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace miravolteks::release
{

// The reminder's schedule, shared by every instance of the maker's plug-ins for
// one user. Times are milliseconds since 1970-01-01 UTC.
struct SupportState
{
    std::int64_t firstSeen = 0; // 0: the reminder has never run for this user
    std::int64_t nextDue = 0;
    std::int64_t lastSeen = 0; // never moves backwards
    bool dismissed = false;

    bool operator== (const SupportState& other) const noexcept
    {
        return firstSeen == other.firstSeen && nextDue == other.nextDue && lastSeen == other.lastSeen &&
               dismissed == other.dismissed;
    }
};

constexpr std::int64_t sevenDaysMs = 604'800'000;
// The latest time accepted: a due time seven days later still fits in 64 bits.
constexpr std::int64_t largestAcceptedTimeMs = std::numeric_limits<std::int64_t>::max() - sevenDaysMs;

extern const char* const supportStateFileName;   // "support-v1.txt"
extern const char* const supportStateLockName;   // "support-state.lock"
extern const char* const supportVisibleLockName; // "support-visible.lock"

constexpr std::size_t maxSupportStateBytes = 160;

// The file's five lines: version 1, firstSeen, nextDue, lastSeen, dismissed,
// each a decimal integer and a line feed. Nothing for anything else, or for
// values that break the schedule's rules.
std::optional<SupportState> parseSupportState (std::string_view bytes);
std::string formatSupportState (const SupportState& state);

// Reads support-v1.txt in the folder of the descriptor (a folder as checked,
// SupportFolder.h) through one descriptor that does not follow a link. A
// missing file gives the all-zero state; a link, a non-regular file, an
// unreadable, oversized or malformed file gives false.
bool readSupportState (int folder, SupportState& state);

// Replaces support-v1.txt in the folder of the descriptor: a new temporary
// file there is written and synced, renamed over the target, and the folder
// synced. False when any step fails, or when what has the name is not a
// regular file this user may write.
bool writeSupportState (int folder, const SupportState& state);

} // namespace miravolteks::release
