/*
 * Turns a cancellation poll or a false condition into a std::runtime_error carrying the message,
 * so engine work stops by unwinding to its caller.
 */
#include "engine/support/Checks.h"

#include <stdexcept>

namespace quorelle
{

void throwIfCancelled (const CancelTest& isCancelled)
{
    if (isCancelled && isCancelled())
        throw std::runtime_error (cancelledMessage);
}

void require (bool condition, const char* message)
{
    if (! condition)
        throw std::runtime_error (message);
}

void require (bool condition, const std::string& message)
{
    if (! condition)
        throw std::runtime_error (message);
}

} // namespace quorelle
