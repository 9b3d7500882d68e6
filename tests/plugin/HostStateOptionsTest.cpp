/*
 * Tests how the options in PluginSettings travel through the host state block. stateWith reads the
 * processor's own save, sets or removes properties on its root tree and writes it back, and apply
 * passes the result to setStateInformation. Each case therefore differs from a real save only in
 * the properties it names. The clamp table checks out-of-range, non-finite and absent options; a
 * round trip between two processors checks every option and one parameter; a last test pins the
 * keys and their order in a fresh save.
 */
#include "plugin/QuorelleProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A host state block of the processor's own tree with the given properties set
// on top (a void var removes the property).
juce::MemoryBlock stateWith (QuorelleProcessor& processor, const juce::NamedValueSet& properties)
{
    juce::MemoryBlock block;
    // Starting from a real save keeps the parameter children and the session text in place, so
    // only the named properties are under test.
    processor.getStateInformation (block);
    auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    for (const auto& property : properties)
    {
        // A default-constructed var is void, which is why cases write { name, {} } to remove a
        // property rather than store an empty value.
        if (property.value.isVoid())
            tree.removeProperty (property.name, nullptr);
        else
            tree.setProperty (property.name, property.value, nullptr);
    }
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

void apply (QuorelleProcessor& processor, const juce::NamedValueSet& properties)
{
    const auto block = stateWith (processor, properties);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Builds a NamedValueSet from a braced list; set overwrites, so a repeated name keeps its last
// value.
juce::NamedValueSet set (std::initializer_list<juce::NamedValueSet::NamedValue> values)
{
    juce::NamedValueSet result;
    for (const auto& value : values)
        result.set (value.name, value.value);
    return result;
}
} // namespace

TEST (HostStateOptions, ClampTable)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        juce::NamedValueSet properties;
        // Receives the settings after the restore and holds that case's expectations.
        std::function<void (const PluginSettings&)> check;
    };
    // The cases show these ranges: channels 1 to 16, role levels 0 to 1 with NaN giving 1,
    // scaleChoice at most 9, ensembleLogic at most 3, rhythmFeel at least 0. A double of 1.0e300
    // for an int option clamps to 9 instead of being converted, which would be undefined beyond
    // int range. With editorUserWidth removed, the legacy editorWidth is read. Widths of 1475 and
    // 1000 are kept, while 1300 and 2000 give 1180, and a present editorUserWidth wins over
    // editorWidth.
    const Case cases[] = {
        { "channel 1 of 0 gives 1", set ({ { "channel1", 0 } }), [] (auto& s) { EXPECT_EQ (s.channel[1], 1); } },
        { "channel 2 of 40 gives 16", set ({ { "channel2", 40 } }), [] (auto& s) { EXPECT_EQ (s.channel[2], 16); } },
        { "channel 10 stays", set ({ { "channel0", 10 } }), [] (auto& s) { EXPECT_EQ (s.channel[0], 10); } },
        { "roleLevel 1.7 gives 1", set ({ { "roleLevel0", 1.7 } }), [] (auto& s) { EXPECT_EQ (s.roleLevel[0], 1.0f); } },
        { "negative roleLevel gives 0", set ({ { "roleLevel1", -0.4 } }), [] (auto& s) { EXPECT_EQ (s.roleLevel[1], 0.0f); } },
        { "NaN roleLevel gives 1", set ({ { "roleLevel2", nan } }), [] (auto& s) { EXPECT_EQ (s.roleLevel[2], 1.0f); } },
        { "scaleChoice 12 gives 9", set ({ { "scaleChoice", 12 } }), [] (auto& s) { EXPECT_EQ (s.scaleChoice, 9); } },
        { "rhythmFeel -3 gives 0", set ({ { "rhythmFeel", -3 } }), [] (auto& s) { EXPECT_EQ (s.rhythmFeel, 0); } },
        { "ensembleLogic 9 gives 3", set ({ { "ensembleLogic", 9 } }), [] (auto& s) { EXPECT_EQ (s.ensembleLogic, 3); } },
        { "huge double int is clamped, not undefined", set ({ { "scaleChoice", 1.0e300 } }),
          [] (auto& s) { EXPECT_EQ (s.scaleChoice, 9); } },
        { "infinite tension gives its default", set ({ { "tensionBias", inf } }),
          [] (auto& s) { EXPECT_FLOAT_EQ (s.tensionBias, 0.45f); } },
        { "motion above 1 gives 1", set ({ { "motionBias", 3.0 } }), [] (auto& s) { EXPECT_EQ (s.motionBias, 1.0f); } },
        { "mood blend below 0 gives 0", set ({ { "moodBlend", -1.0 } }), [] (auto& s) { EXPECT_EQ (s.moodBlend, 0.0f); } },
        { "legacy width 1475 restores 1475", set ({ { "editorUserWidth", {} }, { "editorWidth", 1475 } }),
          [] (auto& s) { EXPECT_EQ (s.editorUserWidth, 1475); } },
        { "legacy width 1300 restores 1180", set ({ { "editorUserWidth", {} }, { "editorWidth", 1300 } }),
          [] (auto& s) { EXPECT_EQ (s.editorUserWidth, 1180); } },
        { "width 2000 restores 1180 whatever the legacy width",
          set ({ { "editorUserWidth", 2000 }, { "editorWidth", 1770 } }),
          [] (auto& s) { EXPECT_EQ (s.editorUserWidth, 1180); } },
        { "width 1000 stays", set ({ { "editorUserWidth", 1000 } }), [] (auto& s) { EXPECT_EQ (s.editorUserWidth, 1000); } },
        { "absent options give defaults",
          set ({ { "dimension0", {} }, { "dimension3", {} }, { "expression1", {} }, { "channel2", {} }, { "advanced", {} } }),
          [] (auto& s) {
              // An absent key gives the option's default: dimension0 on; dimension3, expression1
              // and advanced off; channel2 at 3. Each of these is opposite to the start value set
              // below.
              EXPECT_TRUE (s.dimension[0]);
              EXPECT_FALSE (s.dimension[3]);
              EXPECT_FALSE (s.expression[1]);
              EXPECT_EQ (s.channel[2], 3);
              EXPECT_FALSE (s.advanced);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuorelleProcessor processor;
        // Start away from the defaults so that "gives the default" is visible.
        processor.settings.channel[2] = 7;
        processor.settings.dimension[0] = false;
        processor.settings.dimension[3] = true;
        processor.settings.expression[1] = true;
        processor.settings.advanced = true;
        // 0.1 rather than 0.45 lets the infinite-tension case show that the default was applied
        // and the old value was not simply kept.
        processor.settings.tensionBias = 0.1f;
        apply (processor, c.properties);
        c.check (processor.settings);
    }
}

// Source and target are separate instances, so every value checked must have travelled in the
// block.
TEST (HostStateOptions, EveryOptionAndParameterRoundTrips)
{
    QuorelleProcessor source;
    source.settings.dimension[1] = false;
    source.settings.expression[0] = true;
    source.settings.channel[0] = 5;
    source.settings.roleLevel[2] = 0.3f;
    source.settings.scaleChoice = 4;
    source.settings.ensembleLogic = 2;
    source.settings.rhythmFeel = 3;
    source.settings.tensionBias = 0.12345f;
    source.settings.motionBias = 0.9f;
    source.settings.moodBlend = 0.1f;
    source.settings.editorUserWidth = 1500;
    source.settings.advanced = true;
    auto* density = source.parameters.getParameter ("density.bias");
    density->setValueNotifyingHost (0.33f);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    QuorelleProcessor target;
    // Both flags start set so the checks below can see the restore clear them.
    target.exchange.previewPlaying = true;
    target.exchange.sourcePlaying = true;
    target.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_FALSE (target.settings.dimension[1]);
    EXPECT_TRUE (target.settings.expression[0]);
    EXPECT_EQ (target.settings.channel[0], 5);
    EXPECT_EQ (target.settings.roleLevel[2], 0.3f); // floats travel as their exact double
    EXPECT_EQ (target.settings.scaleChoice, 4);
    EXPECT_EQ (target.settings.ensembleLogic, 2);
    EXPECT_EQ (target.settings.rhythmFeel, 3);
    // 0.12345f has no exact decimal form, yet it compares equal: a float widened to double and
    // narrowed back is the same float.
    EXPECT_EQ (target.settings.tensionBias, 0.12345f);
    EXPECT_EQ (target.settings.motionBias, 0.9f);
    EXPECT_EQ (target.settings.moodBlend, 0.1f);
    EXPECT_EQ (target.settings.editorUserWidth, 1500);
    EXPECT_TRUE (target.settings.advanced);
    EXPECT_NEAR (target.parameters.getRawParameterValue ("density.bias")->load(), 0.33f, 1e-6f);
    // A restore always stops the preview and the source audition.
    EXPECT_FALSE (target.exchange.previewPlaying);
    EXPECT_FALSE (target.exchange.sourcePlaying);
    // The options and the session text never leak into the parameter tree.
    const auto parameterTree = target.parameters.copyState();
    EXPECT_FALSE (parameterTree.hasProperty ("session"));
    EXPECT_FALSE (parameterTree.hasProperty ("channel0"));
    EXPECT_FALSE (parameterTree.hasProperty ("advanced"));
}

TEST (HostStateOptions, SavedOptionKeysInStoredOrder)
{
    QuorelleProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto tree = juce::ValueTree::readFromData (block.getData(), block.getSize());
    EXPECT_TRUE (tree.hasType ("QuorelleParameters"));
    juce::StringArray keys;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        keys.add (tree.getPropertyName (i).toString());
    // The session comes first, then the four dimensions, then the global options, and then for
    // each of indices 0 to 2 an expression, channel and roleLevel triple.
    const juce::StringArray expected { "session",     "dimension0", "dimension1",    "dimension2",   "dimension3",
                                       "scaleChoice", "ensembleLogic", "rhythmFeel", "tensionBias",  "motionBias",
                                       "moodBlend",   "editorUserWidth", "advanced", "expression0",  "channel0",
                                       "roleLevel0",  "expression1", "channel1",     "roleLevel1",   "expression2",
                                       "channel2",    "roleLevel2" };
    EXPECT_EQ (keys, expected);
    // Before the first commit the session is the text of an empty block.
    EXPECT_EQ (tree["session"].toString(), juce::MemoryBlock().toBase64Encoding());
    // Stored as a double, which lets float options come back bit for bit.
    EXPECT_TRUE (tree["tensionBias"].isDouble());
    // editorWidth is not written; the clamp table shows it is still read when editorUserWidth is
    // absent.
    EXPECT_FALSE (tree.hasProperty ("editorWidth"));
}
