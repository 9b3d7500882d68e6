#include "engine/import/SourceFilePatterns.h"

#include <gtest/gtest.h>

namespace quorelle
{
namespace
{
TEST (SourceFilePatterns, ListsTheReadersThenTheFixedPatternsOnce)
{
    // Every registered audio reader's extensions in registration order (WAV,
    // AIFF, FLAC, Ogg Vorbis, Opus, MP3, Windows Media, MPEG-4 audio), then the
    // fixed patterns not yet present: the MIDI ones.
    EXPECT_EQ (sourceFilePatterns(), "*.wav;*.bwf;*.aiff;*.aif;*.flac;*.ogg;*.opus;*.mp3;*.wmv;*.asf;*.wm;*.wma;*.m4a;"
                                     "*.aac;*.mp4;*.mid;*.midi");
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
