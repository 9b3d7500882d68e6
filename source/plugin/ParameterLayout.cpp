/*
 * Builds the plug-in's nine host parameters: three choices, four percent floats on 0..1 and two
 * toggles, each under an id made by idOf. Every float parameter shows its value with percentText
 * and reads typed text back with percentValue, so the host's display and its text entry use the
 * same percent form.
 */
#include "plugin/ParameterLayout.h"

#include <cmath>
#include <memory>

namespace
{
constexpr int parameterVersion = 1;

juce::ParameterID idOf (const char* id)
{
    return { id, parameterVersion };
}

std::unique_ptr<juce::AudioParameterChoice> choice (const char* id, const char* name, const juce::StringArray& choices)
{
    // Default index 0, so each choice starts on its first entry, for example "Auto Companion" for
    // the mode and "One" for the voice count.
    return std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, 0);
}

std::unique_ptr<juce::AudioParameterFloat> percent (const char* id, const char* name, float defaultValue)
{
    // The maximum-length argument of the display function is ignored, so values always show as
    // whole percents.
    const auto attributes = juce::AudioParameterFloatAttributes()
                                .withStringFromValueFunction ([] (float value, int) { return percentText (value); })
                                .withValueFromStringFunction ([] (const juce::String& text) { return percentValue (text); });
    // No step is given, so the stored value is the fraction itself; the groove default 0.85
    // displays as "85 %".
    return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, juce::NormalisableRange<float> (0.0f, 1.0f),
                                                        defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> toggle (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue);
}
} // namespace

juce::String percentText (float value)
{
    // Rounds to the nearest whole percent: 0.125 gives 12.5, which llround turns into 13, so the
    // text is "13 %".
    return juce::String (std::llround (static_cast<double> (value) * 100.0)) + " %";
}

// Text with leading spaces still parses, and text that starts with no number reads as 0, which is
// 0 %.
float percentValue (const juce::String& text)
{
    // JUCE's number reader is locale-free and stops at the first non-number character.
    return static_cast<float> (text.trimStart().getDoubleValue() / 100.0);
}

juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    namespace ids = parameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of these adds is the order the parameters are registered in; the voice-count index
    // 0..2 becomes 1..3 voices in readIntent.
    layout.add (choice (ids::generateMode, "Create", { "Auto Companion", "Arp", "Pad", "Line" }),
                choice (ids::voiceCount, "Compose together", { "One", "Two", "Three" }),
                choice (ids::moodProfile, "Mood", { "Follow Source", "Deep", "Hypnotic", "Mystic", "Transcendent" }),
                percent (ids::variationDistance, "Deviation", 0.25f),
                toggle (ids::identityKeep, "Keep source identity", true),
                percent (ids::densityBias, "Density", 0.5f),
                percent (ids::grooveAdherence, "Follow groove", 0.85f),
                percent (ids::previewLevel, "Preview level", 0.75f),
                toggle (ids::previewSync, "Preview host sync", true));
    return layout;
}
