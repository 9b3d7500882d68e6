/*
 * Gives the tests/ folder as the path named by the QUORELLE_TESTS_FOLDER macro.
 */
#include "support/TestPaths.h"

namespace quorelle::test
{
juce::File testsFolder()
{
    return juce::File (QUORELLE_TESTS_FOLDER);
}
} // namespace quorelle::test
