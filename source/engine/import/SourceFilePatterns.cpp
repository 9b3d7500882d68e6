/*
 * Builds the wildcard list from a throwaway manager holding every registered format. It splits the
 * combined wildcard on semicolons, appends fixed patterns not already present (ignoring case), and
 * drops blank tokens before rejoining the list.
 */
#include "engine/import/SourceFilePatterns.h"

#include "engine/import/AudioFormats.h"

namespace quorelle
{

juce::String sourceFilePatterns()
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    juce::StringArray patterns;
    patterns.addTokens (formats.getWildcardForAllFormats(), ";", "");

    for (const auto* fixed : { "*.wav", "*.aif", "*.aiff", "*.flac", "*.ogg", "*.opus", "*.mp3", "*.m4a", "*.aac",
                               "*.wma", "*.mp4", "*.mid", "*.midi" })
    {
        if (! patterns.contains (fixed, true))
            patterns.add (fixed);
    }

    juce::StringArray kept;
    for (const auto& pattern : patterns)
        if (pattern.trim().isNotEmpty())
            kept.add (pattern);

    return kept.joinIntoString (";");
}

} // namespace quorelle
