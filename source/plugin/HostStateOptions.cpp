/*
 * Moves the plugin's option settings to and from properties of the host state tree, and keeps them
 * apart from the parameter part. writeOptions stores each atomic setting as a property (floats as
 * doubles). readOptions reads each one back through typed readers that fall back to a default when
 * a key is absent or not finite, then clamps to the setting's range, so no tree makes it fail.
 * optionKeys lists every key writeOptions writes plus the legacy width key; isOptionKey and
 * parameterPartOf use that list.
 */
#include "plugin/HostStateOptions.h"

#include <algorithm>
#include <cmath>

namespace
{
// The stem followed by the decimal index, e.g. ("channel", 2) gives "channel2".
juce::Identifier indexedKey (const char* stem, int index)
{
    return juce::String (stem) + juce::String (index);
}

// The whole list of option keys, so that a restore can leave them out of the
// parameter tree (it would otherwise carry a stale copy of every option and of
// the session text).
juce::Array<juce::Identifier> optionKeys()
{
    juce::Array<juce::Identifier> keys;
    for (int i = 0; i < 4; ++i)
        keys.add (indexedKey ("dimension", i));
    for (const char* key :
         { "scaleChoice", "ensembleLogic", "rhythmFeel", "tensionBias", "motionBias", "moodBlend", "editorUserWidth",
           "advanced", hostStateKeys::legacyEditorWidth })
        keys.add (key);
    for (int i = 0; i < 3; ++i)
        for (const char* stem : { "expression", "channel", "roleLevel" })
            keys.add (indexedKey (stem, i));
    return keys;
}

int integerProperty (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    const auto* value = tree.getPropertyPointer (key);
    if (value == nullptr)
        return fallback;
    // A double beyond the int range would be undefined to convert: clamp it first.
    if (value->isDouble())
    {
        const auto number = static_cast<double> (*value);
        if (! std::isfinite (number))
            return fallback;
        // E.g. 3e9 becomes 2147483647 and -3e9 becomes -2147483648; NaN or infinity gave the
        // fallback above.
        return static_cast<int> (std::clamp (number, -2147483648.0, 2147483647.0));
    }
    // A 64-bit value is clamped the same way before narrowing.
    if (value->isInt64())
        return static_cast<int> (std::clamp<juce::int64> (static_cast<juce::int64> (*value), INT32_MIN, INT32_MAX));
    // Any other stored type (int, bool, string) goes through the var's own int conversion.
    return static_cast<int> (*value);
}

float unitProperty (const juce::ValueTree& tree, const juce::Identifier& key, float fallback)
{
    const auto* value = tree.getPropertyPointer (key);
    if (value == nullptr)
        return fallback;
    // Read as double, then narrowed: a double beyond the float range turns infinite here and so
    // gives the fallback, e.g. 1e300 reads as the default, not 1.
    const auto number = static_cast<float> (static_cast<double> (*value));
    if (! std::isfinite (number))
        return fallback;
    // E.g. 1.7 becomes 1.0 and -0.2 becomes 0.0.
    return std::clamp (number, 0.0f, 1.0f);
}

bool boolProperty (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto* value = tree.getPropertyPointer (key);
    return value == nullptr ? fallback : static_cast<bool> (*value);
}

int editorWidthFrom (const juce::ValueTree& tree)
{
    auto legacy = integerProperty (tree, hostStateKeys::legacyEditorWidth, PluginSettings::defaultEditorWidth);
    // Only these two exact legacy widths are kept; any other legacy value gives the default width
    // as the fallback.
    if (legacy != 1475 && legacy != 1770)
        legacy = PluginSettings::defaultEditorWidth;
    // The legacy width counts only when "editorUserWidth" is absent; a present value outside the
    // min and max gives the default, not the legacy width.
    const auto width = integerProperty (tree, "editorUserWidth", legacy);
    if (width < PluginSettings::minEditorWidth || width > PluginSettings::maxEditorWidth)
        return PluginSettings::defaultEditorWidth;
    return width;
}
} // namespace

void writeOptions (juce::ValueTree& tree, const PluginSettings& settings)
{
    for (int i = 0; i < 4; ++i)
        tree.setProperty (indexedKey ("dimension", i), settings.dimension[static_cast<size_t> (i)].load(), nullptr);
    tree.setProperty ("scaleChoice", settings.scaleChoice.load(), nullptr);
    tree.setProperty ("ensembleLogic", settings.ensembleLogic.load(), nullptr);
    tree.setProperty ("rhythmFeel", settings.rhythmFeel.load(), nullptr);
    tree.setProperty ("tensionBias", static_cast<double> (settings.tensionBias.load()), nullptr);
    tree.setProperty ("motionBias", static_cast<double> (settings.motionBias.load()), nullptr);
    tree.setProperty ("moodBlend", static_cast<double> (settings.moodBlend.load()), nullptr);
    tree.setProperty ("editorUserWidth", settings.editorUserWidth.load(), nullptr);
    tree.setProperty ("advanced", settings.advanced.load(), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        const auto at = static_cast<size_t> (i);
        tree.setProperty (indexedKey ("expression", i), settings.expression[at].load(), nullptr);
        tree.setProperty (indexedKey ("channel", i), settings.channel[at].load(), nullptr);
        tree.setProperty (indexedKey ("roleLevel", i), static_cast<double> (settings.roleLevel[at].load()), nullptr);
    }
}

void readOptions (const juce::ValueTree& tree, PluginSettings& settings)
{
    // Each choice is clamped into 0..max, so a stored 99 becomes the largest choice and -5 becomes
    // 0.
    settings.scaleChoice.exchange (std::clamp (integerProperty (tree, "scaleChoice", 0), 0, PluginSettings::maxScaleChoice));
    settings.ensembleLogic.exchange (
        std::clamp (integerProperty (tree, "ensembleLogic", 1), 0, PluginSettings::maxEnsembleLogic));
    settings.rhythmFeel.exchange (std::clamp (integerProperty (tree, "rhythmFeel", 0), 0, PluginSettings::maxRhythmFeel));
    settings.tensionBias.exchange (unitProperty (tree, "tensionBias", PluginSettings::defaultTensionBias));
    settings.motionBias.exchange (unitProperty (tree, "motionBias", PluginSettings::defaultMotionBias));
    settings.moodBlend.exchange (unitProperty (tree, "moodBlend", PluginSettings::defaultMoodBlend));
    for (int i = 0; i < 4; ++i)
        settings.dimension[static_cast<size_t> (i)].exchange (boolProperty (tree, indexedKey ("dimension", i), i < 3));
    for (int i = 0; i < 3; ++i)
    {
        const auto at = static_cast<size_t> (i);
        settings.expression[at].exchange (boolProperty (tree, indexedKey ("expression", i), false));
        // An absent channel defaults to its role number plus one (1, 2, 3), then all are clamped
        // into the channel range.
        settings.channel[at].exchange (std::clamp (integerProperty (tree, indexedKey ("channel", i), i + 1),
                                                   PluginSettings::minChannel, PluginSettings::maxChannel));
        settings.roleLevel[at].exchange (unitProperty (tree, indexedKey ("roleLevel", i), PluginSettings::defaultRoleLevel));
    }
    settings.editorUserWidth.exchange (editorWidthFrom (tree));
    settings.advanced.exchange (boolProperty (tree, "advanced", false));
}

bool isOptionKey (const juce::Identifier& key)
{
    // Built once on the first call; later calls only search the list.
    static const auto keys = optionKeys();
    return keys.contains (key);
}

juce::ValueTree parameterPartOf (const juce::ValueTree& tree)
{
    // A deep copy, so the caller's tree keeps its session and option properties.
    auto copy = tree.createCopy();
    copy.removeProperty (hostStateKeys::session, nullptr);
    // Keys not present are simply skipped by removeProperty, so a tree without options passes
    // through unchanged.
    for (const auto& key : optionKeys())
        copy.removeProperty (key, nullptr);
    return copy;
}
