/*
 * Checks the processor's public face: nine parameters in a fixed order with their IDs, names,
 * defaults, text and version hint; percent text in both directions; fixed answers to the host; how
 * readIntent folds parameters and settings into an Intent; and the declared buses with the layouts
 * they accept. The helper parameter looks a parameter up by ID, and setRaw writes a value in the
 * parameter's own units by converting it to the normalised range first.
 */
#include "plugin/ParameterLayout.h"
#include "plugin/QuorelleProcessor.h"

#include "BusLayoutCases.h"

#include <gtest/gtest.h>

namespace
{
// A lookup that finds nothing fails the test and names the missing ID.
juce::RangedAudioParameter& parameter (QuorelleProcessor& processor, const char* id)
{
    auto* found = processor.parameters.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

void setRaw (QuorelleProcessor& processor, const char* id, float raw)
{
    auto& p = parameter (processor, id);
    // setValueNotifyingHost takes a normalised value, so the raw value goes through convertTo0to1
    // first.
    p.setValueNotifyingHost (p.convertTo0to1 (raw));
}
} // namespace

TEST (Parameters, NineInOrderWithNamesAndDefaults)
{
    QuorelleProcessor processor;
    struct Expected
    {
        const char* id;
        const char* name;
        float defaultRaw;
        const char* defaultText;
    };
    // The rows follow getParameters order, since row i is compared with parameter i.
    const Expected expected[] = {
        { "generate.mode", "Create", 0.0f, "Auto Companion" },
        { "generate.voice_count", "Compose together", 0.0f, "One" },
        { "mood.profile", "Mood", 0.0f, "Follow Source" },
        { "variation.distance", "Deviation", 0.25f, "25 %" },
        { "identity.keep", "Keep source identity", 1.0f, "On" },
        { "density.bias", "Density", 0.5f, "50 %" },
        { "groove.adherence", "Follow groove", 0.85f, "85 %" },
        { "preview.level", "Preview level", 0.75f, "75 %" },
        { "preview.sync", "Preview host sync", 1.0f, "On" },
    };
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 9);
    for (int i = 0; i < 9; ++i)
    {
        // The list holds base parameters, and the cast gives access to the ID and the range
        // conversions.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        const auto& e = expected[i];
        EXPECT_EQ (p->getParameterID(), e.id);
        EXPECT_EQ (p->getName (100), e.name);
        // The stored default is normalised; convertFrom0to1 turns it back into raw units, e.g. 0.5
        // for density.bias.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultRaw) << e.id;
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText) << e.id;
        EXPECT_EQ (p->getVersionHint(), 1) << e.id;
    }
}

TEST (Parameters, PercentTextBothWays)
{
    QuorelleProcessor processor;
    auto& level = parameter (processor, "preview.level");
    EXPECT_EQ (level.getText (0.0f, 100), "0 %");
    EXPECT_EQ (level.getText (0.75f, 100), "75 %");
    EXPECT_EQ (level.getText (1.0f, 100), "100 %");
    // Halves go away from zero, not to even.
    EXPECT_EQ (level.getText (0.125f, 100), "13 %");
    // Text without a unit is still read as a percent, so "42" gives 0.42.
    EXPECT_FLOAT_EQ (level.getValueForText ("42"), 0.42f);
    EXPECT_FLOAT_EQ (level.getValueForText ("85 %"), 0.85f);
    // The top of the normalised range on the mode parameter reads "Line".
    EXPECT_EQ (parameter (processor, "generate.mode").getText (1.0f, 100), "Line");
}

TEST (Parameters, FixedAnswers)
{
    QuorelleProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorelle");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Out-of-range indices such as -1 and 7 get the same name as index 0.
    for (int index : { -1, 0, 7 })
        EXPECT_EQ (processor.getProgramName (index), "Default");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.35);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.getPluginHasMainInput());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (Parameters, IntentFollowsParametersAndSettings)
{
    QuorelleProcessor processor;
    quorelle::Intent defaults;
    processor.readIntent (defaults);
    // voice_count at raw 0 gives one voice, so the voice count is the raw value plus one.
    EXPECT_EQ (defaults.voices, 1);
    EXPECT_TRUE (defaults.identity);
    EXPECT_FLOAT_EQ (defaults.distance, 0.25f);
    EXPECT_FLOAT_EQ (defaults.groove, 0.85f);

    setRaw (processor, "generate.mode", 2.0f);
    setRaw (processor, "generate.voice_count", 2.0f);
    setRaw (processor, "mood.profile", 4.0f);
    setRaw (processor, "variation.distance", 0.6f);
    setRaw (processor, "identity.keep", 0.0f);
    setRaw (processor, "density.bias", 0.1f);
    processor.settings.channel[1] = 10; // accepted here, refused by the composer
    processor.settings.dimension[3] = true;
    processor.settings.expression[2] = true;
    processor.settings.scaleChoice = 7;
    processor.settings.ensembleLogic = 3;
    processor.settings.rhythmFeel = 2;
    processor.settings.tensionBias = 0.9f;
    processor.settings.motionBias = 0.2f;
    processor.settings.moodBlend = 0.3f;

    quorelle::Intent intent;
    // Set false beforehand to show that readIntent writes it true whatever it held.
    intent.perfectLoop = false;
    processor.readIntent (intent);
    EXPECT_EQ (intent.mode, 2);
    // Raw 2 plus one gives three voices.
    EXPECT_EQ (intent.voices, 3);
    EXPECT_EQ (intent.mood, 4);
    EXPECT_NEAR (intent.distance, 0.6f, 1e-6f);
    EXPECT_NEAR (intent.density, 0.1f, 1e-6f);
    EXPECT_FALSE (intent.identity);
    EXPECT_TRUE (intent.perfectLoop);
    // Only the middle channel was set; 1 and 3 are what the other two already held.
    EXPECT_EQ (intent.channels, (std::array<int, 3> { 1, 10, 3 }));
    // Only dimension 3 was set here, yet all four come out true.
    EXPECT_EQ (intent.dimensions, (std::array<bool, 4> { true, true, true, true }));
    EXPECT_EQ (intent.expression, (std::array<bool, 3> { false, false, true }));
    EXPECT_EQ (intent.scale, 7);
    EXPECT_EQ (intent.ensembleLogic, 3);
    EXPECT_EQ (intent.rhythmFeel, 2);
    EXPECT_FLOAT_EQ (intent.tension, 0.9f);
    EXPECT_FLOAT_EQ (intent.motion, 0.2f);
    EXPECT_FLOAT_EQ (intent.moodBlend, 0.3f);
}

// One output bus named Output and enabled by default, and one input bus named Sidechain, disabled
// by default with a stereo default layout.
TEST (Buses, DeclaredAndLayoutTable)
{
    QuorelleProcessor processor;
    ASSERT_EQ (processor.getBusCount (false), 1);
    ASSERT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Sidechain");
    EXPECT_FALSE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    // With no output bus at all there is nothing to play into.
    auto cases = quorelle::test::busLayoutCases();
    // This row adds both buses disabled, which must be refused.
    cases.push_back ({ juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false });
    for (const auto& c : cases)
    {
        // Each layout holds exactly one output and one input bus, in the order the processor
        // declares them.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        layout.inputBuses.add (c.sidechain);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.output.getDescription() << " / " << c.sidechain.getDescription();
    }
}
