#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace quorelle
{

// An integer as decimal digits, whatever the locale.
inline std::string decimalText (std::int64_t value)
{
    char digits[24];
    const auto result = std::to_chars (digits, digits + sizeof (digits), value);
    return std::string (digits, result.ptr);
}

} // namespace quorelle
