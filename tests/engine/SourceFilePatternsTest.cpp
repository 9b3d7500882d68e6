#include "engine/SourceFilePatterns.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
TEST (SourceFilePatterns, ListsTheReadersThenTheFixedPatternsOnce)
{
    // The audio readers registered today come first (with their own extensions),
    // then every fixed pattern not yet present. Registering another reader
    // legitimately changes the first half of this list.
    EXPECT_EQ (sourceFilePatterns(),
               "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg;*.opus;*.mp3;*.m4a;*.aac;*.wma;*.mp4;*.mid;*.midi");
}

TEST (SourceFilePatterns, HasNoEmptyOrCaseDuplicateEntries)
{
    juce::StringArray patterns;
    patterns.addTokens (sourceFilePatterns(), ";", "");
    for (int i = 0; i < patterns.size(); ++i)
    {
        EXPECT_TRUE (patterns[i].startsWith ("*.")) << patterns[i];
        for (int j = i + 1; j < patterns.size(); ++j)
            EXPECT_FALSE (patterns[i].equalsIgnoreCase (patterns[j])) << patterns[i];
    }
    EXPECT_TRUE (patterns.contains ("*.mid") && patterns.contains ("*.midi"));
}
} // namespace
} // namespace quorelle
