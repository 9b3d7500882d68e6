/*
 * Saves the variable's earlier value before changing it, so the destructor can put that value
 * back, or unset the variable if it had none. Copying is disabled so that the restore happens only
 * once.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quorelle::test
{

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToSet, const std::optional<std::string>& value) : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = old;
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    // Held as a pointer, not copied, so the name's string must outlive the object.
    const char* name;
    std::optional<std::string> previous;
};

} // namespace quorelle::test
