/*
 * Tests that throwIfCancelled and require report failure as a std::runtime_error carrying a fixed
 * text, caught and compared through messageOf.
 */
#include "engine/Checks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorelle
{
namespace
{
// Returns the runtime_error's message, or "(no error)" when the action finishes normally;
// exceptions of any other type pass through to gtest.
std::string messageOf (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "(no error)";
}

TEST (Cancellation, AnEmptyTestNeverCancels)
{
    EXPECT_NO_THROW (throwIfCancelled (CancelTest {}));
    EXPECT_NO_THROW (throwIfCancelled ([] { return false; }));
}

TEST (Cancellation, AHoldingTestThrowsTheSingleWordCancelled)
{
    EXPECT_EQ (messageOf ([] { throwIfCancelled ([] { return true; }); }), "Cancelled");
}

TEST (Require, ThrowsTheMessageOnlyWhenTheConditionFails)
{
    EXPECT_NO_THROW (require (true, "never shown"));
    EXPECT_EQ (messageOf ([] { require (false, "Import a source first."); }), "Import a source first.");
    EXPECT_EQ (messageOf ([] { require (false, std::string ("Source limit is 16 files.")); }),
               "Source limit is 16 files.");
}
} // namespace
} // namespace quorelle
