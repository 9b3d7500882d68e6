#pragma once

#include <functional>
#include <string>

namespace quorelle
{

// Long engine work polls this between its stages; an empty test never cancels.
using CancelTest = std::function<bool()>;

inline const char* const cancelledMessage = "Cancelled";

// Throws std::runtime_error("Cancelled") when the test is set and holds.
void throwIfCancelled (const CancelTest& isCancelled);

// Throws std::runtime_error with the user-facing message when the condition is false.
void require (bool condition, const char* message);
void require (bool condition, const std::string& message);

} // namespace quorelle
