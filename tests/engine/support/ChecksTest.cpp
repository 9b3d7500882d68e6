/*
 * Checks throwIfCancelled and require. throwIfCancelled throws the single word "Cancelled" only
 * when its test returns true, and an empty CancelTest never throws. require throws its message
 * only when the condition is false, and accepts the message as either a C string or a std::string.
 */
#include "engine/support/Checks.h"

#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorelle
{
namespace
{
TEST (Cancellation, AnEmptyTestNeverCancels)
{
    EXPECT_NO_THROW (throwIfCancelled (CancelTest {}));
    EXPECT_NO_THROW (throwIfCancelled ([] { return false; }));
}

TEST (Cancellation, AHoldingTestThrowsTheSingleWordCancelled)
{
    EXPECT_EQ (test::failureText ([] { throwIfCancelled ([] { return true; }); }), "Cancelled");
}

TEST (Require, ThrowsTheMessageOnlyWhenTheConditionFails)
{
    EXPECT_NO_THROW (require (true, "never shown"));
    EXPECT_EQ (test::failureText ([] { require (false, "Import a source first."); }), "Import a source first.");
    EXPECT_EQ (test::failureText ([] { require (false, std::string ("Source limit is 16 files.")); }),
               "Source limit is 16 files.");
}
} // namespace
} // namespace quorelle
