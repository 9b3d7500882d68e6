#pragma once

#include <stdexcept>
#include <string>

namespace quorelle::test
{

// The message a call fails with, or "" when it succeeds.
template <typename Call>
std::string failureText (Call&& call)
{
    try
    {
        call();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return {};
}

} // namespace quorelle::test
